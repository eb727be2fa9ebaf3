/*
 * Keeps the extra placements of a mesh as a cache of matrices for instanced drawing. Each
 * TVelodraMeshInstance turns its Position, Scale, RotationCenter and RotationAngle into a
 * transform through OnChange handlers and reports every rebuild to its collection. The collection
 * then marks its cache stale, rebuilds it (element 0 identity, then one matrix per item) and hands
 * it to the owning mesh. Matrices can also be put straight into the cache with AddInstance or
 * SetInstance, but the next Changed rebuilds the cache from the items and drops them.
 */
#include "scene/MeshInstances.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/scene/Control3D.hpp"
#include "scene/EulerAngles.hpp"
#include "scene/LocalMatrix.hpp"
#include "scene/Mesh.hpp"

namespace velodra {

// ---- one placement ----

TVelodraMeshInstance::TVelodraMeshInstance(TVelodraMeshInstances& ACollection) : FCollection(ACollection) {
    // Position, scale and centre only recompose the matrix; the angle goes through RotationChanged
    // so the quaternion follows it first.
    FPosition.OnChange = [this](TObject*) { MatrixChanged(); };
    FScale.OnChange = [this](TObject*) { MatrixChanged(); };
    FRotationCenter.OnChange = [this](TObject*) { MatrixChanged(); };
    FRotationAngle.OnChange = [this](TObject*) { RotationChanged(); };
}

void TVelodraMeshInstance::EndUpdate() {
    // Only the call that takes the count from 1 to 0 rebuilds the matrix; a call at 0 does
    // nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0) MatrixChanged();
}

void TVelodraMeshInstance::RotationChanged() {
    if (FUpdateCount > 0) return;
    // The quaternion is brought up to date from the saved angle and the new one before the matrix
    // is composed from it.
    TurnByAngleChange(FQuaternion, FSavedRotationAngle, FRotationAngle.Point());
    MatrixChanged();
}

void TVelodraMeshInstance::MatrixChanged() {
    if (FUpdateCount > 0) return;
    // Composed from scale, quaternion, rotation centre and position; the collection is told on
    // every rebuild.
    FTransform = ComposeLocalMatrix(FScale.Point(), FQuaternion, FRotationCenter.Point(), FPosition.Point());
    Changed();
}

void TVelodraMeshInstance::SetTransform(const TMatrix3D& AMatrix) {
    FTransform = AMatrix;
    const TPoint3D scale = MatrixScale(AMatrix);
    // The NoChange setters keep the handlers from recomposing a matrix that was just assigned. Row
    // 3 holds the translation.
    FPosition.SetPointNoChange(AMatrix.Row(3));
    FScale.SetPointNoChange(scale);
    FQuaternion = MatrixRotation(AMatrix, scale);
    FRotationAngle.SetPointNoChange(QuaternionToEulerAngles(FQuaternion));
    FSavedRotationAngle = TPoint3D::Zero();
    // A zero centre keeps a later recompose from shifting the placement away from AMatrix.
    FRotationCenter.SetPointNoChange(TPoint3D::Zero());
    Changed();
}

void TVelodraMeshInstance::Changed() { FCollection.Changed(); }

// ---- the collection ----

TVelodraMeshInstance& TVelodraMeshInstances::Add() {
    // Items are held by pointer, so the returned reference stays valid when the vector grows.
    FItems.push_back(std::make_unique<TVelodraMeshInstance>(*this));
    Changed();
    return *FItems.back();
}

bool TVelodraMeshInstances::Delete(int AIndex) {
    if (AIndex < 0 || AIndex >= Count()) return false;
    FItems.erase(FItems.begin() + AIndex);
    Changed();
    return true;
}

void TVelodraMeshInstances::Changed() {
    FCacheUpdated = false;
    Update();
}

void TVelodraMeshInstances::Update() {
    if (FCacheUpdated) return;
    // Size is the item count + 1: with two items the cache is [identity, item 0, item 1], and
    // element 0 is the draw's world matrix slot.
    FCache.assign(FItems.size() + 1, TMatrix3D::Identity());
    for (std::size_t k = 0; k < FItems.size(); ++k) FCache[k + 1] = FItems[k]->Transform();
    FCacheUpdated = true;
    // The owner is only told when a rebuild happened; an up-to-date cache returns at the top.
    if (FOwner) FOwner->PropagateInstances(FCache);
}

void TVelodraMeshInstances::AssignCache(const std::vector<TMatrix3D>& ACache) {
    // An empty cache is replaced by a single identity so element 0 always exists.
    FCache = ACache.empty() ? std::vector<TMatrix3D>{TMatrix3D::Identity()} : ACache;
    FCacheUpdated = true;
    if (FOwner) FOwner->PropagateInstances(FCache);
}

int TVelodraMeshInstances::AddInstance(const TMatrix3D& AMatrix) {
    // Neither marks the cache stale nor tells the owner. The index counts element 0, so a fresh
    // cache returns 1.
    if (FCache.empty()) FCache.push_back(TMatrix3D::Identity());
    FCache.push_back(AMatrix);
    return static_cast<int>(FCache.size()) - 1;
}

int TVelodraMeshInstances::AddInstanceItem(const std::string& AName, const TMatrix3D& AMatrix) {
    TVelodraMeshInstance& item = Add();
    item.SetTransform(AMatrix);
    item.DisplayName = AName;
    // Item index, which is one less than the item's cache index.
    return Count() - 1;
}

TVelodraMeshInstance& TVelodraMeshInstances::AddInstanceItem(const std::string& AName) {
    TVelodraMeshInstance& item = Add();
    item.DisplayName = AName;
    return item;
}

bool TVelodraMeshInstances::DeleteInstance(int AIndex) {
    // Items own their cache elements (the next update rebuilds them), so with items the item goes;
    // placements added straight to the cache are removed there.
    if (!FItems.empty()) return Delete(AIndex);
    if (AIndex < 0 || AIndex >= static_cast<int>(FCache.size())) return false;
    FCache.erase(FCache.begin() + AIndex);
    // Erasing element 0 and inserting the identity turns [I, A, B] back into [I, A, B], so element
    // 0 is only reset.
    if (AIndex == 0) FCache.insert(FCache.begin(), TMatrix3D::Identity());
    return true;
}

TMatrix3D TVelodraMeshInstances::GetInstance(int AIndex) const {
    if (AIndex < 0 || AIndex >= static_cast<int>(FCache.size()))
        throw Exception("failed to get instance transformation - invalid instance index");
    return FCache[static_cast<std::size_t>(AIndex)];
}

void TVelodraMeshInstances::SetInstance(int AIndex, const TMatrix3D& AMatrix) {
    if (AIndex < 0 || AIndex >= static_cast<int>(FCache.size()))
        throw Exception("failed to set instance transformation - invalid instance index");
    FCache[static_cast<std::size_t>(AIndex)] = AMatrix;
}

void TVelodraMeshInstances::ClearInstances() {
    FItems.clear();
    FCache.assign(1, TMatrix3D::Identity());
    // The owner is not told here.
    FCacheUpdated = true;
}

std::vector<TMatrix3D> TVelodraMeshInstances::ToArray() {
    // Rebuilds first if stale, so the copy reflects the current items.
    Update();
    return FCache;
}

} // namespace velodra
