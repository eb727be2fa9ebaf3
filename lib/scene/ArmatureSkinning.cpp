// TVelodraArmature skinning: which frames are skinned, the per-mesh influences resolved once, and
// the skinning jobs run per frame.
#include "scene/Armature.hpp"

#include "defs/AnimationDefs.hpp"
#include "defs/MeshDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "scene/Animation.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/Model.hpp"
#include "scene/MorphBlend.hpp"

#include <algorithm>
#include <thread>
#include <unordered_map>

namespace velodra {

namespace {

// Below this many vertices a second thread costs more than it saves.
constexpr std::int32_t ParallelSkinningThreshold = 32768;

std::int32_t SkinningThreads(std::int32_t AVertexCount) {
    if (AVertexCount < ParallelSkinningThreshold) return 1;
    return static_cast<std::int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

// The model's current animation: nullptr without model, manager or animation.
TVelodraAnimation* CurrentAnimation(const TVelodraArmature& AArmature) {
    auto* model = dynamic_cast<TVelodraModel*>(AArmature.Parent());
    TVelodraAnimationManager* manager = model ? model->AnimationManager() : nullptr;
    return manager ? manager->Current() : nullptr;
}

// The current animation's extra transform when it uses one; nullptr (none) otherwise, also without
// a current animation, where the identity is meant.
const TMatrix3D* SkinTransform(const TVelodraArmature& AArmature) {
    const TVelodraAnimation* current = CurrentAnimation(AArmature);
    return current && current->UseTransform ? &current->TransformMatrix : nullptr;
}

// A morphed mesh is skinned from its blended vertices (blended first when its weights changed):
// they are bind-space values of the same vertices. Weights of 0 leave the influences' own arrays.
void UseMorphedBind(TVelodraMesh& AMesh, TSkinningJob& AJob) {
    AMesh.UpdateMorph();
    const TMorphBlender* morph = AMesh.Morph();
    if (!morph || !morph->Displaced() || morph->VertexCount() != AJob.VertexCount) return;
    AJob.BindPositions = morph->Positions();
    AJob.BindStride = 3 * sizeof(float);
    if (AJob.Normals.Used() && morph->Normals()) AJob.Normals.Bind = morph->Normals();
    if (AJob.Tangents.Used() && morph->Tangents()) AJob.Tangents.Bind = morph->Tangents();
}

} // namespace

// Skinning is skipped while the current animation's baked frames are Ready (they are drawn
// instead), and while an animation that is not baked is not running; without a current animation
// it always runs.
bool TVelodraArmature::ShouldSkin() const {
    if (FMeshes.empty()) return false;
    const TVelodraAnimation* current = CurrentAnimation(*this);
    if (!current) return true;
    // Frames baked ahead are drawn instead of skinning.
    if (const TAnimationDef* def = current->Def(); def && def->IsCacheable())
        return def->BufferingState() != TAnimationBufferingState::Ready;
    // A stopped or never started animation leaves the vertices where the last skinning put them.
    return current->IsRunning();
}

// Packed 12 bytes apart when the current animation's frames hold positions only.
bool TVelodraArmature::UsesPackedPositions() const {
    const TVelodraAnimation* current = CurrentAnimation(*this);
    const TAnimationDef* def = current ? current->Def() : nullptr;
    return def && def->CachingFlags.Contains(TAnimationCachingFlag::VertexPosition);
}

void TVelodraArmature::PrepareTurn() {
    if (FPrepared) return;
    if (const TArmatureDef* def = ArmatureDef())
        for (TControllerDef* controller : def->Controllers) PrepareSkinAnimationStep(controller);
    FPrepared = true;
}

TVelodraArmature::TSkinBinding& TVelodraArmature::BindingFor(TVelodraMesh& AMesh) {
    auto it = std::find_if(FBindings.begin(), FBindings.end(), [&](const TSkinBinding& b) { return b.Mesh == &AMesh; });
    if (it == FBindings.end()) {
        FBindings.push_back({});
        it = std::prev(FBindings.end());
        it->Mesh = &AMesh;
    }
    if (it->Source != AMesh.VertexJoints()) RebuildBinding(*it);
    return *it;
}

void TVelodraArmature::RebuildBinding(TSkinBinding& ABinding) {
    const TVertexJointsList* list = ABinding.Mesh->VertexJoints();
    ABinding.Source = list;
    ABinding.Usable = false;
    ABinding.Influences = {};
    ABinding.Controller = list ? list->Controller() : nullptr;
    if (!list) return;
    if (FJointOrder.empty()) {
        FJointOrder.reserve(FJointMap.size());
        for (const auto& [def, joint] : FJointMap) FJointOrder.push_back(joint);
    }
    std::unordered_map<const TJointDef*, std::int32_t> indexOf;
    std::int32_t k = 0;
    for (const auto& [def, joint] : FJointMap) indexOf.emplace(def, k++);
    try {
        ControllerSlot(ABinding.Controller, "CurrentOffsetMatrix");
        ABinding.Influences = BuildSkinningInfluences(*list, [&](const TJointDef* ADef) -> std::int32_t {
            const auto found = indexOf.find(ADef);
            if (found == indexOf.end())
                throw EKeyNotFound(Format("joint `%s` is not part of armature `%s`", ADef ? ADef->Id : std::string(),
                                          QualifiedName()));
            return FJointOrder[static_cast<std::size_t>(found->second)] ? found->second : TSkinningJob::EmptyJoint;
        });
        if (const TMeshDef* def = ABinding.Mesh->MeshDef(); def && def->GetVertexSource())
            ABinding.Influences.CaptureBindDirections(*def->GetVertexSource());
        ABinding.Usable = true;
    } catch (const std::exception& e) {
        // Said once: the mesh keeps its bind pose instead of failing every frame.
        DebugLog(TLogLevel::Error, Format("ERROR: mesh `%s` cannot be skinned: %s", ABinding.Mesh->Name(), e.what()));
    }
}

void TVelodraArmature::Skin(TSkinBinding& ABinding, TVertexBuffer* ATarget) {
    if (!ABinding.Usable) return;
    TVertexBuffer& buffer = ATarget ? *ATarget : ABinding.Mesh->MeshData().VertexBuffer();
    const std::size_t slot = ControllerSlot(ABinding.Controller, "CurrentOffsetMatrix");
    FMatrices.resize(FJointOrder.size());
    for (std::size_t k = 0; k < FJointOrder.size(); ++k)
        FMatrices[k] = FJointOrder[k] ? FJointOrder[k]->CurrentOffsetMatrix[slot] : TMatrix3D::Identity();

    TSkinningJob job;
    ABinding.Influences.ApplyTo(job);
    UseMorphedBind(*ABinding.Mesh, job);
    job.JointMatrices = FMatrices.data();
    job.JointMatrixCount = static_cast<std::int32_t>(FMatrices.size());
    job.Transform = SkinTransform(*this);
    // Packed positions are for the buffers frames are baked into; the mesh's own vertices are
    // records, which packing would overwrite with positions.
    if (ATarget && UsesPackedPositions()) {
        if (buffer.Size() == 0) return;
        job.VertexCount = static_cast<std::int32_t>(
            std::min<std::int64_t>(job.VertexCount, static_cast<std::int64_t>(buffer.Size() / 12)));
        job.OutputPositions = reinterpret_cast<float*>(buffer.Buffer());
        job.OutputStride = 3 * sizeof(float);
        job.Normals = job.Tangents = job.Binormals = {};
    } else {
        if (buffer.Length() == 0 || !buffer.HasElement(TVertexFormat::Vertex)) return;
        job.VertexCount = static_cast<std::int32_t>(std::min<std::int64_t>(job.VertexCount, buffer.Length()));
        job.OutputPositions = reinterpret_cast<float*>(buffer.Buffer() + buffer.ElementOffset(TVertexFormat::Vertex));
        job.OutputStride = buffer.VertexSize();
        // Directions turn with the skin where the records hold them; lit as bound otherwise.
        for (const auto& [element, directions] : {std::pair{TVertexFormat::Normal, &job.Normals},
                                                  std::pair{TVertexFormat::Tangent, &job.Tangents},
                                                  std::pair{TVertexFormat::BiNormal, &job.Binormals}}) {
            if (!directions->Used() || !buffer.HasElement(element)) {
                directions->Bind = nullptr;
                continue;
            }
            directions->Output = reinterpret_cast<float*>(buffer.Buffer() + buffer.ElementOffset(element));
            directions->OutputStride = buffer.VertexSize();
        }
    }
    job.RunParallel(SkinningThreads(job.VertexCount));
    if (!ATarget) ABinding.Mesh->VertexPositionsChanged();
}

void TVelodraArmature::AnimateSkin(const TSkinBufferMap* ABuffers) {
    if (!ShouldSkin()) return;
    FPrepared = false;
    PrepareTurn();
    for (TVelodraMesh* mesh : std::vector(FMeshes)) {
        if (!mesh->VertexJoints()) continue;
        TVertexBuffer* target = nullptr;
        if (ABuffers) {
            const auto it = ABuffers->find(mesh->MeshDef());
            if (it != ABuffers->end()) target = it->second;
        }
        TSkinBinding& binding = BindingFor(*mesh);
        Skin(binding, target);
        if (!target) binding.SkinnedThisTurn = true;
    }
}

void TVelodraArmature::SkinBeforeDraw(TVelodraMesh& AMesh) {
    if (!ShouldSkin() || !AMesh.VertexJoints()) return;
    TSkinBinding& binding = BindingFor(AMesh);
    if (binding.SkinnedThisTurn) return;
    PrepareTurn();
    Skin(binding, nullptr);
    binding.SkinnedThisTurn = true;
}

void TVelodraArmature::Render() {
    TVelodraTransform::Render();
    // The meshes drawn earlier in this frame are skinned already; the others get the pose now, so
    // that they are culled where they are. Then the next frame starts a new turn.
    if (ShouldSkin()) {
        PrepareTurn();
        for (TVelodraMesh* mesh : std::vector(FMeshes)) {
            if (!mesh->VertexJoints()) continue;
            TSkinBinding& binding = BindingFor(*mesh);
            if (!binding.SkinnedThisTurn) Skin(binding, nullptr);
        }
    }
    FPrepared = false;
    for (TSkinBinding& binding : FBindings) binding.SkinnedThisTurn = false;
}

} // namespace velodra
