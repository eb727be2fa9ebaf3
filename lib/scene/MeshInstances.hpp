#pragma once
// Extra placements of a mesh. Each item holds a transform built from its Position, Scale,
// RotationAngle and RotationCenter like a control's local matrix; the collection keeps the
// matrices a draw hands to the context: element 0 stands for the mesh itself (the draw puts the
// world matrix there), elements 1 ... n for the items.
#include "platform/math/Matrix3D.hpp"
#include "platform/math/Quaternion3D.hpp"
#include "platform/scene/Position3D.hpp"

#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TVelodraMesh;
class TVelodraMeshInstances;

class TVelodraMeshInstance {
public:
    explicit TVelodraMeshInstance(TVelodraMeshInstances& ACollection);
    TVelodraMeshInstance(const TVelodraMeshInstance&) = delete;
    TVelodraMeshInstance& operator=(const TVelodraMeshInstance&) = delete;

    std::string DisplayName;

    // Changing any of these rebuilds Transform (unless updates are suspended).
    TPosition3D& Position() { return FPosition; }
    TPosition3D& Scale() { return FScale; }
    TPosition3D& RotationAngle() { return FRotationAngle; }
    TPosition3D& RotationCenter() { return FRotationCenter; }
    const TQuaternion3D& Quaternion() const { return FQuaternion; }

    const TMatrix3D& Transform() const { return FTransform; }
    // Transform := AMatrix; Position, Scale, rotation and RotationAngle are taken from it, the
    // rotation centre becomes the origin.
    void SetTransform(const TMatrix3D& AMatrix);

    // While the count is above 0 changes do not rebuild Transform.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

private:
    void MatrixChanged();
    void RotationChanged();
    void Changed();

    TVelodraMeshInstances& FCollection;
    TPosition3D FPosition;
    TPosition3D FScale{TPoint3D(1.0f, 1.0f, 1.0f)};
    TPosition3D FRotationAngle;
    TPosition3D FRotationCenter;
    TQuaternion3D FQuaternion;
    TPoint3D FSavedRotationAngle;
    TMatrix3D FTransform;
    int FUpdateCount = 0;
};

class TVelodraMeshInstances {
public:
    // AOwner (may be nullptr) receives the cache whenever it is brought up to date.
    explicit TVelodraMeshInstances(TVelodraMesh* AOwner) : FOwner(AOwner) {}

    int Count() const { return static_cast<int>(FItems.size()); }
    TVelodraMeshInstance& Items(int AIndex) const { return *FItems.at(static_cast<std::size_t>(AIndex)); }
    TVelodraMeshInstance& Add();
    // Removes item AIndex; false when there is none.
    bool Delete(int AIndex);

    // The draw's matrices; never empty.
    const std::vector<TMatrix3D>& CachedInstances() const { return FCache; }
    bool CacheUpdated() const { return FCacheUpdated; }
    // Marks the cache stale and brings it up to date.
    void Changed();
    // When stale: element 0 := identity, element k := item k - 1's transform; then the owner passes
    // the cache on to its sub-meshes.
    void Update();
    // Takes a cache handed down by the parent mesh as it is.
    void AssignCache(const std::vector<TMatrix3D>& ACache);

    // Appends AMatrix to the cache without an item; returns its index.
    int AddInstance(const TMatrix3D& AMatrix);
    // A new item named AName with transform AMatrix; returns its item index.
    int AddInstanceItem(const std::string& AName, const TMatrix3D& AMatrix);
    TVelodraMeshInstance& AddInstanceItem(const std::string& AName);
    // With items: deletes item AIndex (false when there is none). Without items: removes cache
    // element AIndex (false when out of range; removing element 0 of a longer cache puts the
    // identity back there).
    bool DeleteInstance(int AIndex);
    // Raise "failed to get/set instance transformation - invalid instance index" outside the cache.
    TMatrix3D GetInstance(int AIndex) const;
    void SetInstance(int AIndex, const TMatrix3D& AMatrix);
    void ClearInstances();
    // The cache brought up to date, copied.
    std::vector<TMatrix3D> ToArray();

private:
    TVelodraMesh* FOwner;
    std::vector<std::unique_ptr<TVelodraMeshInstance>> FItems;
    std::vector<TMatrix3D> FCache{TMatrix3D::Identity()};
    bool FCacheUpdated = true;
};

} // namespace velodra
