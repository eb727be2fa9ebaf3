/*
 * Implements the deferred composite pass. The controller creates a material source, and the source
 * creates the material that carries the six G-buffer samplers and the uniform record. Setters on
 * the controller write straight into the material. Each time the material is applied, it binds the
 * shaders, registers the record with the current program and fills in up to eight enabled lights.
 * It then binds every sampler and the linked global-illumination image, and uploads the record.
 * The controller clears the default frame buffer before drawing and drops its global-illumination
 * link when that pass is freed.
 */
#include "viewport/DeferredComposite.hpp"

#include "viewport/PassShaderTexts.hpp"

#include "context/Context.hpp"
#include "context/ShaderProgram.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TDeferredCompositeMaterial, "Viewport.RenderPass.DeferredComposite")
VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassDeferredComposite, "Viewport.RenderPass.DeferredComposite")

namespace {

// One table entry per G-buffer sampler. It pairs the name the shader declares with the material
// member that holds the texture, so that declaring, binding and clearing all walk the same list.
struct TCompositeTextureVariable {
    const char* Name;
    TTexture* TDeferredCompositeMaterial::*Field;
};

// The samplers by declared name, in their declared index order; "GlobalIllumination" (index 6) is
// set from the linked global-illumination pass.
constexpr TCompositeTextureVariable CompositeTextures[] = {
    {"AlbedoTexture", &TDeferredCompositeMaterial::FAlbedoTexture},
    {"TranslucentAlbedoTexture", &TDeferredCompositeMaterial::FTranslucentAlbedoTexture},
    {"AlphaTexture", &TDeferredCompositeMaterial::FAlphaTexture},
    {"PositionTexture", &TDeferredCompositeMaterial::FPositionTexture},
    {"NormalsTexture", &TDeferredCompositeMaterial::FNormalsTexture},
    {"EmissiveTexture", &TDeferredCompositeMaterial::FEmissiveTexture},
};

// The table's six samplers get indices 0 to 5 in table order. After the loop index is 6, which the
// extra "GlobalIllumination" sampler takes.
std::vector<TContextShaderVariable> PixelVariables() {
    std::vector<TContextShaderVariable> variables;
    int index = 0;
    for (const auto& t : CompositeTextures) variables.emplace_back(t.Name, TContextShaderVariableKind::Texture, index++);
    variables.emplace_back("GlobalIllumination", TContextShaderVariableKind::Texture, index);
    return variables;
}

} // namespace

// ---- material source ----

TDeferredCompositeMaterial* TDeferredCompositeMaterialSource::Material() {
    // The cast holds because CreateMaterial below only ever makes a TDeferredCompositeMaterial.
    return static_cast<TDeferredCompositeMaterial*>(GetValidMaterial());
}

std::unique_ptr<TVelodraRenderPassMaterial> TDeferredCompositeMaterialSource::CreateMaterial() {
    return std::make_unique<TDeferredCompositeMaterial>(this);
}

// ---- material ----

TDeferredCompositeMaterial::TDeferredCompositeMaterial(TVelodraRenderPassMaterialSource* ASource)
    : TVelodraRenderPassMaterial(ASource) {
    // Makes the shader names unique per material instance, so two composites never share a shader
    // object by name.
    const auto identity = static_cast<std::uint64_t>(ObjectId());
    FVertexShader = MakePassShader(TContextShaderKind::VertexShader, Format("deferred.composite-%d.fvs", identity),
                                   DeferredCompositeVertexShaderText(),
                                   {TContextShaderVariable("ModelViewProjMatrix", TContextShaderVariableKind::Matrix, 0, 4)});
    FPixelShader = MakePassShader(TContextShaderKind::PixelShader, Format("deferred.composite-%d.fps", identity),
                                  DeferredCompositePixelShaderText(), PixelVariables());
}

// Only the pointers are cleared; the textures themselves are not freed here.
TDeferredCompositeMaterial::~TDeferredCompositeMaterial() {
    for (const auto& t : CompositeTextures) this->*t.Field = nullptr;
}

// Order matters. The shaders are set first so that GetCurrentProgram returns their program, and
// the record is pushed last, after the lights and the global-illumination flag are filled in. A
// context that is not a TVelodraContext gets the shaders and nothing else.
void TDeferredCompositeMaterial::DoApply(TContext3D& AContext) {
    AContext.SetShaders(FVertexShader.get(), FPixelShader.get());
    auto* context = dynamic_cast<TVelodraContext*>(&AContext);
    if (!context) return;
    TShaderProgram* program = TVelodraContext::GetCurrentProgram();
    // The program keeps a pointer to the record and uploads it on every push. Composites of other
    // viewports share the program (same shader text): the record is pointed at this one's data
    // before each push.
    if (program) {
        program->RegisterUniformBuffer("CompositeShaderData", &FShaderData, sizeof(FShaderData));
        FShaderDataRegistered = true;
    }
    TVelodraRenderPassController* pass = OwnerPass();
    if (pass) {
        // Takes the first eight enabled lights; disabled ones are skipped without using a slot.
        // For example, with ten lights where the third is disabled, lights 1, 2 and 4 to 9 fill
        // the eight slots, light 10 is dropped, and NumberOfLights becomes 8. Without an owner
        // pass the previous light list stays in the record.
        int taken = 0;
        for (const TVelodraShaderLight& light : context->ShaderLights()) {
            if (taken == CompositeMaxLights) break;
            if (light.IsEnabled()) FShaderData.Lights[taken++] = light;
        }
        FShaderData.NumberOfLights = taken;
    }
    // Uses the owner pass's matrix when there is one, otherwise the context's current matrix.
    context->SetShaderVariable("ModelViewProjMatrix",
                               pass ? pass->GetCurrentModelViewProjectionMatrix() : context->CurrentModelViewProjectionMatrix(),
                               true);
    // Each sampler is bound even when its texture pointer is still null.
    for (const auto& t : CompositeTextures) context->SetShaderVariable(t.Name, this->*t.Field);
    auto* composite = dynamic_cast<TVelodraRenderPassDeferredComposite*>(pass);
    // A linked pass without an image yet (nothing drawn) leaves global illumination off.
    TVelodraRenderPassController* gi = composite ? composite->GetGlobalIllumPass() : nullptr;
    if (TTexture* illumination = gi ? gi->GetOutputTexture() : nullptr) {
        FShaderData.GlobalIllum = 1;
        context->SetShaderVariable("GlobalIllumination", illumination);
    } else {
        // With global illumination off the voxel center is reset as well, so the shader never sees
        // a stale center.
        FShaderData.VoxelCenter = {0, 0, 0};
        FShaderData.GlobalIllum = 0;
    }
    // Without a current program the record is neither registered nor uploaded for this draw.
    if (program) program->PushUniformBuffers();
}

// ---- controller ----

TVelodraRenderPassDeferredComposite::~TVelodraRenderPassDeferredComposite() = default;

// A post pass that draws one rectangle. Blend slot 0 adds source and destination at full weight
// (one, one for colour and alpha); the other slots stay at their reset defaults.
void TVelodraRenderPassDeferredComposite::InitDefaults() {
    TVelodraRenderPassController::InitDefaults();
    FType = TRenderPassType::Post;
    FMethod = TRenderPassMethod::RectToFBO;
    FBlendings = {};
    FBlendings[0] = TBlendSetting::Create(false, TBlendEquationFunc::befAdd, TBlendFactor::bfOne, TBlendFactor::bfOne,
                                          TBlendFactor::bfOne, TBlendFactor::bfOne);
}

std::unique_ptr<TVelodraRenderPassMaterialSource> TVelodraRenderPassDeferredComposite::CreateShader() {
    return std::make_unique<TDeferredCompositeMaterialSource>(this);
}

// Valid only after CreateShader has filled FShader; the cast relies on it being a
// TDeferredCompositeMaterialSource.
TDeferredCompositeMaterial& TVelodraRenderPassDeferredComposite::Material() {
    return *static_cast<TDeferredCompositeMaterialSource&>(*FShader).Material();
}

void TVelodraRenderPassDeferredComposite::SetEmissiveBlur(int AValue) {
    // For example, 20 is stored as 15 and -3 as 0.
    Material().FShaderData.EmissiveBlur = std::clamp(AValue, 0, 15);
}

// Setting the same pass again does nothing. Otherwise the free notification moves to the new pass,
// so that Notification can clear the link if that pass is destroyed.
void TVelodraRenderPassDeferredComposite::SetGlobalIllumPass(TVelodraRenderPassController* AValue) {
    if (FGlobalIllumPass == AValue) return;
    if (FGlobalIllumPass) RemoveFreeNotification(FGlobalIllumPass);
    FGlobalIllumPass = AValue;
    if (FGlobalIllumPass) FreeNotification(FGlobalIllumPass);
}

void TVelodraRenderPassDeferredComposite::BeginSetup(int ACount, TRenderPass* APass) {
    TVelodraRenderPassController::BeginSetup(ACount, APass);
    TVelodraContext* context = RendererContext();
    if (!context) return;
    if (TFrameBufferObject* buffer = context->DefaultFrameBuffer()) {
        // Colour 0 is cleared to opaque black and depth to 1 before the rectangle is drawn; only
        // Color_0 is then prepared for drawing.
        buffer->Clear(TRenderTargets{TRenderTarget::Color_0, TRenderTarget::Depth}, TAlphaColorF(0, 0, 0, 1), 1.0f, 0,
                      false);
        buffer->Prepare(TRenderTargets{TRenderTarget::Color_0});
    }
    // The camera matrix is reset to identity. The angle of view is taken from the viewport only
    // when there is one, otherwise it is left as it was.
    context->SetCameraMatrix(TMatrix3D::Identity());
    if (FViewport) context->SetCameraAngleOfView(FViewport->GetCurrentCameraAngleOfView());
}

void TVelodraRenderPassDeferredComposite::Notification(TComponent* AComponent, TOperation AOperation) {
    TVelodraRenderPassController::Notification(AComponent, AOperation);
    // Keeps GetGlobalIllumPass from returning a freed controller.
    if (AOperation == TOperation::opRemove && AComponent == FGlobalIllumPass) FGlobalIllumPass = nullptr;
}

} // namespace velodra
