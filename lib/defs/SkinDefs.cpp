// Skins: joint references with per-joint weights, per-vertex joint lists, weight normalisation
// and the attachment check.
#include "defs/MeshDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <cmath>

namespace velodra {

// A null AJoint is never reported as present, even when empty slots hold null. The scan covers all
// MaxJoints slots, not only the first JointsCount.
bool TVertexJoints::JointExists(const TJointDef* AJoint) const {
    for (int i = 0; i < MaxJoints; ++i) {
        if (JointsArray[static_cast<std::size_t>(i)] == AJoint && AJoint) return true;
    }
    return false;
}

// Keeps JointsCount at most MaxJoints. A joint already present is ignored and keeps its first
// weight, and a new joint on a full vertex throws instead of being dropped.
void TVertexJoints::Add(TJointDef* AJoint, float AWeight) {
    if (JointExists(AJoint)) return;
    if (JointsCount >= MaxJoints) {
        throw Exception(TooManyJointsMessage);
    }
    JointsArray[JointsCount] = AJoint;
    WeightsArray[JointsCount] = AWeight;
    ++JointsCount;
}

// A negative ACapacity gives an empty list. Otherwise FItems holds ACapacity default entries, so
// Count() equals the capacity from the start.
TVertexJointsList::TVertexJointsList(TControllerDef* AController, std::int32_t ACapacity)
    : FController(AController), FItems(static_cast<std::size_t>(std::max(ACapacity, 0))) {}

// Turns a vertex number into a storage index, throwing EArgumentOutOfRangeException for anything
// below 0 or at or past Count().
std::size_t TVertexJointsList::Checked(std::int32_t AIndex) const {
    if (AIndex < 0 || AIndex >= Count())
        throw EArgumentOutOfRangeException(
            Format("TVertexJointsList - vertex %d outside the list of %d vertices", AIndex, Count()));
    return static_cast<std::size_t>(AIndex);
}

TSkinDef::TSkinDef(TControllerDef* AController) : TTransformDef(AController) {}

// Only skeleton references flagged IsStandalone are freed here. The lists are then cleared and the
// owner reset, which also empties OwnerId.
TSkinDef::~TSkinDef() {
    for (TJointRefDef* ref : Skeletons) {
        if (ref->IsStandalone) delete ref;
    }
    Skeletons.Clear();
    LinkedJoints.Clear();
    SetOwnerInternal(nullptr);
}

// The skinned node is held by the controller, not by the skin. Without a controller there is no
// target, and SetTarget does nothing.
TTransformDef* TSkinDef::Target() const {
    const TControllerDef* controller = Controller();
    return controller ? controller->Target : nullptr;
}

void TSkinDef::SetTarget(TTransformDef* ATarget) {
    if (TControllerDef* controller = Controller()) controller->Target = ATarget;
}

// LinkIndex records the reference's position in LinkedJoints, the same position used to index
// BindPoses and the joint-transform array.
TJointRefDef* TSkinDef::LinkJoint(TJointRefDef* AJointRef) {
    if (!AJointRef) return nullptr;
    AJointRef->LinkIndex = LinkedJoints.Add(AJointRef);
    return AJointRef;
}

// Returns the existing reference when this joint is already linked, so a joint appears only once
// through this path. New references are not standalone.
TJointRefDef* TSkinDef::LinkJoint(TJointDef* AJoint) {
    if (TJointRefDef* existing = GetJointRef(AJoint)) return existing;
    return LinkJoint(new TJointRefDef(AJoint, Controller(), false));
}

TJointRefDef* TSkinDef::GetJointRef(const std::string& AId) const {
    for (TJointRefDef* ref : LinkedJoints) {
        if (ref->Joint && ref->Joint->Id == AId) return ref;
    }
    return nullptr;
}

TJointRefDef* TSkinDef::GetJointRef(const TJointDef* AJoint) const {
    for (TJointRefDef* ref : LinkedJoints) {
        if (ref->Joint == AJoint) return ref;
    }
    return nullptr;
}

// Matches the reference's own Id, which was copied from its joint at construction; the other
// overload compares joint pointers instead. Returns -1 when absent.
std::int32_t TSkinDef::GetJointIndex(const std::string& AId) const {
    for (std::int32_t i = 0; i < LinkedJoints.Count(); ++i) {
        if (LinkedJoints[i]->Id == AId) return i;
    }
    return -1;
}

std::int32_t TSkinDef::GetJointIndex(const TJointDef* AJoint) const {
    for (std::int32_t i = 0; i < LinkedJoints.Count(); ++i) {
        if (LinkedJoints[i]->Joint == AJoint) return i;
    }
    return -1;
}

std::string TSkinDef::LinkedJointsToString() const {
    std::string text;
    for (const TJointRefDef* ref : LinkedJoints) {
        if (!text.empty()) text += ", ";
        text += ref->Id;
    }
    return text;
}

// A negative count clears the array.
void TSkinDef::SetBindPosesArrayLength(std::int32_t ACount) {
    BindPoses.resize(static_cast<std::size_t>(std::max(ACount, 0)));
}

// Only grows. Index 4 with two poses resizes to five, and the new entries are default matrices. An
// index already covered, or a negative one, leaves the size unchanged.
void TSkinDef::AdjustBindPosesArrayLength(std::int32_t AIndex) {
    if (AIndex >= 0 && BindPoses.size() < static_cast<std::size_t>(AIndex) + 1) {
        BindPoses.resize(static_cast<std::size_t>(AIndex) + 1);
    }
}

bool TSkinDef::BindShapeMatrixIsIdentity() const { return BindShapeMatrix.IsIdentity(1e-40f); }

// Each reference looks itself up by Id, so its inverse bind matrix comes from the BindPoses entry
// at its LinkedJoints position.
void TSkinDef::ApplyBindPoses() {
    for (TJointRefDef* ref : LinkedJoints) ref->ApplyBindPose(this);
}

// Result i is ATransform times the joint's own Transform times the inverse of bind pose i. A
// reference without a joint uses a default matrix.
void TSkinDef::GetSkeletonJointTransformations(std::vector<TMatrix3D>& AJointTransfArr,
                                               const TMatrix3D& ATransform) const {
    const auto count = static_cast<std::size_t>(LinkedJoints.Count());
    // Both arrays need at least one entry per linked joint. Longer arrays are allowed, and their
    // extra entries are left untouched.
    if (AJointTransfArr.size() < count || BindPoses.size() < count) {
        throw EArgumentOutOfRangeException(
            Format("GetSkeletonJointTransformations: %d joints need as many transformations and bind poses (%d, %d)",
                   static_cast<std::int64_t>(count), static_cast<std::int64_t>(AJointTransfArr.size()),
                   static_cast<std::int64_t>(BindPoses.size())));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const TJointDef* joint = LinkedJoints[static_cast<std::int32_t>(i)]->Joint;
        const TMatrix3D jointTransform = joint ? joint->Transform : TMatrix3D();
        AJointTransfArr[i] = ATransform * (jointTransform * BindPoses[i].Inverse());
    }
}

TMatrix3D TSkinDef::CalculateInverseBindTransformMatrix(const TMatrix3D& /*ABindShapeMatrix*/) {
    throw Exception("TODO: not working yet!");
}

std::unique_ptr<TVertexJointsList> TSkinDef::GenerateVertexJoints(const TMatrix3D& /*ABindShapeMatrix*/,
                                                                 TMeshDef* AMeshDef) {
    // Uses AMeshDef when given, else the controller's target. No target throws, and a target that
    // is not a mesh yields nullptr.
    TMeshDef* mesh = AMeshDef;
    if (!mesh) {
        TTransformDef* target = Target();
        if (!target) throw Exception(Format("missing target definition in skin `%s`", Id));
        mesh = dynamic_cast<TMeshDef*>(target);
        if (!mesh) return nullptr;
    }
    const TVertexBuffer* vertices = mesh->GetVertexSource();
    // A mesh without a vertex source or an index source also yields nullptr.
    if (!vertices || !mesh->GetIndexSource()) return nullptr;
    auto list = std::make_unique<TVertexJointsList>(Controller(), static_cast<std::int32_t>(vertices->Length()));
    // Creates one entry per vertex with only its position set; ApplyVertexJointsRelation fills in
    // the joints and weights later.
    for (std::int32_t i = 0; i < list->Count(); ++i) list->GetItemPtr(i)->Position = vertices->Vertex(i);
    return list;
}

// Spreads each reference's parallel Indices and Weights arrays onto AVertices, reading only as far
// as the shorter of the two.
void TSkinDef::ApplyVertexJointsRelation(TVertexJointsList* AVertices) {
    if (!Controller() || !AVertices) return;
    for (TJointRefDef* ref : LinkedJoints) {
        TTransformDef* target = ref->Target();
        // A reference without a target ends the whole pass, so references after it are not
        // applied.
        if (!target) {
            DebugLog(Format("TSkinDef.ApplyVertexJointsRelation - target not set for reference-joint %s",
                            ref->Joint ? ref->Joint->Id : std::string()));
            return;
        }
        auto* mesh = dynamic_cast<TMeshDef*>(target);
        // References whose target is not a mesh are skipped.
        if (!mesh) continue;
        const std::size_t entries = std::min(ref->Indices.size(), ref->Weights.size());
        for (std::size_t k = 0; k < entries; ++k) {
            const std::int32_t v = ref->Indices[k];
            const float w = ref->Weights[k];
            // Without an index map, source indices address AVertices directly, and an out-of-range
            // index throws.
            if (mesh->VertexIndexMap.Count() == 0) {
                if (v < 0 || v >= AVertices->Count()) {
                    throw Exception(Format("TSkinDef.ApplyVertexJointsRelation - invalid index on TVertexJointsList "
                                           "(%d / %d",
                                           static_cast<std::int64_t>(k), AVertices->Count()));
                }
                AVertices->GetItemPtr(v)->Add(ref->Joint, w);
                continue;
            }
            // With a map, a source index fans out to every assembled vertex it produced. Negative
            // or unmapped indices, and assembled vertices past the list, are skipped. Because Add
            // ignores repeats, a joint that reaches one vertex twice keeps its first weight.
            if (v < 0) continue;
            if (const auto* assembled = mesh->VertexIndexMap.Find(static_cast<std::uint32_t>(v))) {
                for (std::uint32_t vertex : *assembled) {
                    if (vertex < static_cast<std::uint32_t>(AVertices->Count())) {
                        AVertices->GetItemPtr(static_cast<std::int32_t>(vertex))->Add(ref->Joint, w);
                    }
                }
            }
        }
    }
}

// Raw sum, over every reference, of the weights whose source index equals AVertex. The index map
// is not consulted, so AVertex is a source index.
float TSkinDef::WeightSum(std::uint32_t AVertex) const {
    float sum = 0.0f;
    for (const TJointRefDef* ref : LinkedJoints) {
        const std::size_t entries = std::min(ref->Indices.size(), ref->Weights.size());
        for (std::size_t k = 0; k < entries; ++k) {
            if (ref->Indices[k] == static_cast<std::int32_t>(AVertex)) sum += ref->Weights[k];
        }
    }
    return sum;
}

namespace {

// The source vertices a skin check walks: the index map's keys in ascending order, or every
// vertex number when the mesh has no map.
std::vector<std::uint32_t> SourceVertices(const TMeshDef& AMesh) {
    std::vector<std::uint32_t> vertices;
    if (AMesh.VertexIndexMap.Count() > 0) {
        for (const auto& [key, list] : AMesh.VertexIndexMap) vertices.push_back(key);
    } else {
        for (std::int64_t v = 0; v < AMesh.VertexCount(); ++v) vertices.push_back(static_cast<std::uint32_t>(v));
    }
    return vertices;
}

} // namespace

// Rescales the weights of all references pointing at each source vertex so that the magnitude of
// their sum is 1. Example: 0.2 and 0.6 sum to 0.8 and become 0.25 and 0.75. A sum of -0.8 is
// divided by 0.8, keeps its sign, and passes as -1.
void TSkinDef::NormalizeJointVertexWeights(float AWeightTolerance) {
    auto* mesh = dynamic_cast<TMeshDef*>(Target());
    if (!mesh || mesh->VertexCount() < 1 || Skeletons.Count() == 0 || LinkedJoints.Count() == 0) return;
    for (std::uint32_t v : SourceVertices(*mesh)) {
        // The weight slots of this vertex, over all linked references.
        std::vector<float*> slots;
        for (TJointRefDef* ref : LinkedJoints) {
            const std::size_t entries = std::min(ref->Indices.size(), ref->Weights.size());
            for (std::size_t k = 0; k < entries; ++k) {
                // At most MaxJoints weights are gathered per vertex, the first ones in
                // LinkedJoints order. Further weights are neither counted nor rescaled.
                if (ref->Indices[k] == static_cast<std::int32_t>(v) && slots.size() < TVertexJoints::MaxJoints) {
                    slots.push_back(&ref->Weights[k]);
                }
            }
        }
        auto sum = [&] {
            float s = 0.0f;
            for (const float* w : slots) s += *w;
            return s;
        };
        const float s = sum();
        // Vertices already within tolerance are left untouched.
        if (std::fabs(1.0f - std::fabs(s)) <= AWeightTolerance) continue;
        // A zero sum cannot be scaled, so it reaches the recheck below and throws.
        if (std::fabs(s) > 0.0f) {
            for (float* w : slots) *w /= std::fabs(s);
        }
        if (std::fabs(1.0f - std::fabs(sum())) > AWeightTolerance) {
            throw Exception(Format("TSkinDef.NormalizeJointVertexWeights: failed to normalize weights for vertex %d", v));
        }
    }
}

// Returns 3 for no target, 4 for a non-mesh or empty mesh, 5 for no skeletons, 6 for no linked
// joints, and -1 when a check throws. Otherwise it returns the code of the last vertex checked, 0
// or 2.
std::int32_t TSkinDef::CheckMeshVerticesToBeAttachedCorrectly(float AWeightTolerance) {
    TTransformDef* target = Target();
    if (!target) return 3;
    auto* mesh = dynamic_cast<TMeshDef*>(target);
    if (!mesh || mesh->VertexCount() == 0) return 4;
    if (Skeletons.Count() == 0) return 5;
    if (LinkedJoints.Count() == 0) return 6;

    auto logCode = [](std::uint32_t AVertex, std::int32_t ACode, float ASum) {
        if (ACode == 1) {
            DebugLog(Format("vertex #%d - not attached to any joint (error = %d)", AVertex, ACode));
        } else if (ACode == 2) {
            DebugLog(Format("vertex #%d - invalid weight = %n (error = %d)", AVertex, ASum, ACode));
        } else if (ACode != 0) {
            DebugLog(Format("vertex #%d - unknown error (error = %d)", AVertex, ACode));
        }
    };
    // Gives 0 when the magnitude of the weight sum is within tolerance of 1, else 2. With a
    // tolerance of 0.01, a sum of 0.995 gives 0, -1.0 gives 0, and 0.9 gives 2.
    auto codeOf = [&](std::uint32_t AVertex, float& ASum) {
        ASum = WeightSum(AVertex);
        return std::fabs(1.0f - std::fabs(ASum)) <= AWeightTolerance ? 0 : 2;
    };

    std::int32_t result = 0;
    std::uint32_t current = 0;
    try {
        if (mesh->VertexIndexMap.Count() > 0) {
            // Marks every assembled vertex reached through some key; entries at or past
            // VertexCount are ignored.
            std::vector<bool> attached(static_cast<std::size_t>(mesh->VertexCount()), false);
            for (const auto& [key, list] : mesh->VertexIndexMap) {
                current = key;
                for (std::uint32_t vertex : list) {
                    if (vertex < attached.size()) attached[vertex] = true;
                }
                float sum = 0.0f;
                result = codeOf(key, sum);
                logCode(key, result, sum);
            }
            // Unattached vertices (code 1) are only logged and do not change the result.
            for (std::size_t vertex = 0; vertex < attached.size(); ++vertex) {
                if (!attached[vertex]) logCode(static_cast<std::uint32_t>(vertex), 1, 0.0f);
            }
        } else {
            for (std::uint32_t v = 0; v < static_cast<std::uint32_t>(mesh->VertexCount()); ++v) {
                current = v;
                float sum = 0.0f;
                result = codeOf(v, sum);
                logCode(v, result, sum);
            }
        }
    } catch (const std::exception& e) {
        (void)current;
        DebugLog(Format("TSkinDef.CheckMeshVerticesToBeAttachedCorrectly(): unexpected exception for vertex - %s",
                        e.what()));
        result = -1;
    }
    return result;
}

// Arrays are counted by capacity, not size. Skeleton references are added only when standalone,
// the same ones the destructor frees.
std::int64_t TSkinDef::GetSize() const {
    std::int64_t size = TTransformDef::GetSize() +
                        static_cast<std::int64_t>(BindPoses.capacity() * sizeof(TMatrix3D));
    for (const TJointRefDef* ref : LinkedJoints) size += ref->GetSize();
    for (const TJointRefDef* ref : Skeletons) {
        if (ref->IsStandalone) size += ref->GetSize();
    }
    return size;
}

// Id is copied once, so renaming the joint later leaves this reference's Id unchanged; Id-based
// lookups such as GetJointIndex depend on it.
TJointRefDef::TJointRefDef(TJointDef* AJoint, TControllerDef* AController, bool AIsStandalone)
    : IsStandalone(AIsStandalone), Joint(AJoint), Controller(AController) {
    if (AJoint) Id = AJoint->Id;
}

// Compares joint pointers with the skin's skeleton roots; a null skin throws.
bool TJointRefDef::IsSkeletonRoot(const TSkinDef* ASkin) const {
    if (!ASkin) throw Exception("armature parameter expected - parameter is empty");
    for (const TJointRefDef* ref : ASkin->Skeletons) {
        if (ref->Joint == Joint) return true;
    }
    return false;
}

// A null skin resets the inverse bind matrix and marks it unavailable. A reference not found by
// Id, or one past the end of BindPoses, only logs and keeps its previous matrix.
void TJointRefDef::ApplyBindPose(TSkinDef* ASkin) {
    if (!ASkin) {
        FInvBindMatrix = TMatrix3D();
        FInvBindMatAvail = false;
        return;
    }
    const std::int32_t index = ASkin->GetJointIndex(Id);
    if (index >= 0 && static_cast<std::size_t>(index) < ASkin->BindPoses.size()) {
        SetInvBindMatrix(ASkin->BindPoses[static_cast<std::size_t>(index)]);
    } else {
        DebugLog(Format("failed to apply bind pose - joint %s in linked list not found", Id));
    }
}

TMatrix3D TJointRefDef::EvaluateGlobalTransformation() const {
    return Joint ? Joint->EvaluateGlobalTransformation() : TMatrix3D();
}

// Both arrays get ALength zeros, with a negative length meaning empty, and the limit arrays are
// emptied.
void TJointRefDef::ClearWeightsAndIndices(std::int32_t ALength) {
    const auto length = static_cast<std::size_t>(std::max(ALength, 0));
    Weights.assign(length, 0.0f);
    Indices.assign(length, 0);
    LowerLimit.clear();
    UpperLimit.clear();
}

// Existing entries are kept when growing and cut off when shrinking; the limit arrays are not
// touched.
void TJointRefDef::AdjustLengthOfWeightsAndIndices(std::int32_t ALength) {
    const auto length = static_cast<std::size_t>(std::max(ALength, 0));
    // New entries are zero (the lists' own resize would leave them unwritten).
    Weights.resize(length, 0.0f);
    Indices.resize(length, 0);
}

std::int64_t TJointRefDef::GetSize() const {
    return TCustomDef::GetSize() +
           static_cast<std::int64_t>((Weights.capacity() + LowerLimit.capacity() + UpperLimit.capacity()) * sizeof(float) +
                                     Indices.capacity() * sizeof(std::int32_t));
}

} // namespace velodra
