/*
 * Runs FXAA as a post pass that draws a rectangle into its renderer's frame buffer once per
 * iteration. The material source creates the FXAA material and, on change, points it at an input
 * pass's output. The material binds the shaders and resolves its input texture when applied. For
 * each iteration, BeginSetup picks the input: the previous iteration's target, or the remembered
 * base texture for the first one. It then attaches the target that IterationTarget chooses, and
 * SetCompositeInputTexture resets that remembered base.
 */
#include "viewport/FXAA.hpp"

#include "viewport/PassShaderTexts.hpp"

#include "context/Context.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TFXAAMaterial, "Viewport.RenderPass.FXAA")
VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassFXAA, "Viewport.RenderPass.FXAA")

namespace {

// Shared by InitDefaults and CreateRenderer, so the FXAA renderer skips render targets, the
// composite control, emissive blur and global illumination however its flags were changed in
// between.
const TRendererFlags FXAARendererFlags{TRendererFlag::IgnoreRenderTargets, TRendererFlag::IgnoreCompositeCtrl,
                                       TRendererFlag::IgnoreEmissiveBlur, TRendererFlag::IgnoreGlobalIllum};

} // namespace

// ---- material source ----

TFXAAMaterial* TFXAAMaterialSource::Material() { return static_cast<TFXAAMaterial*>(GetValidMaterial()); }

std::unique_ptr<TVelodraRenderPassMaterial> TFXAAMaterialSource::CreateMaterial() {
    return std::make_unique<TFXAAMaterial>(this);
}

// Without an input pass, the material keeps whatever texture SetInputTexture gave it.
void TFXAAMaterialSource::DoChange() {
    if (FInputPass) Material()->SetInputTexture(FInputPass->GetOutputTexture());
}

// ---- material ----

TFXAAMaterial::TFXAAMaterial(TVelodraRenderPassMaterialSource* ASource) : TVelodraRenderPassMaterial(ASource) {
    // The object id makes the shader names specific to each material instance.
    const auto identity = static_cast<std::uint64_t>(ObjectId());
    FVertexShader = MakePassShader(TContextShaderKind::VertexShader, Format("FXAA-%d.fvs", identity), FXAAVertexShaderText(),
                                   {TContextShaderVariable("ModelViewProjMatrix", TContextShaderVariableKind::Matrix, 0, 4)});
    FPixelShader = MakePassShader(TContextShaderKind::PixelShader, Format("FXAA-%d.fps", identity), FXAAPixelShaderText(),
                                  {TContextShaderVariable("Input", TContextShaderVariableKind::Texture, 0)});
}

// The input comes from the texture set earlier, then the input pass's output, then the context's
// own texture. The first one found is stored, so later applies skip the search. Without any
// texture, only design time carries on, and the input stays unbound.
void TFXAAMaterial::DoApply(TContext3D& AContext) {
    TVelodraContext* context = ApplyPassShaders(AContext, FVertexShader.get(), FPixelShader.get());
    if (!context) return;
    TTexture* texture = FInputTexture;
    if (!texture && FSource && FSource->GetInputPass()) texture = FSource->GetInputPass()->GetOutputTexture();
    if (!texture) texture = context->Texture();
    FInputTexture = texture;
    if (texture)
        context->SetShaderVariable("Input", texture);
    else if (!TVelodraContext::DesignTime())
        throw Exception("fxaa pass - input texture empty");
}

// ---- controller ----

TVelodraRenderPassFXAA::~TVelodraRenderPassFXAA() = default;

void TVelodraRenderPassFXAA::InitDefaults() {
    TVelodraRenderPassController::InitDefaults();
    FType = TRenderPassType::Post;
    FMethod = TRenderPassMethod::RectToFBO;
    FRendererFlags = FXAARendererFlags;
    FBlendings[0] = TBlendSetting::Create(false, TBlendEquationFunc::befAdd, TBlendFactor::bfOne, TBlendFactor::bfOne,
                                          TBlendFactor::bfOne, TBlendFactor::bfOne);
    // With one iteration, IterationTarget always returns the composite texture and no spare
    // texture is made.
    FIterations = 1;
}

std::unique_ptr<TVelodraRenderPassMaterialSource> TVelodraRenderPassFXAA::CreateShader() {
    return std::make_unique<TFXAAMaterialSource>(this);
}

TFXAAMaterial* TVelodraRenderPassFXAA::Material() {
    return FShader ? static_cast<TFXAAMaterialSource&>(*FShader).Material() : nullptr;
}

void TVelodraRenderPassFXAA::CreateRenderer() {
    FRendererFlags = FXAARendererFlags;
    TVelodraRenderPassController::CreateRenderer();
}

TTexture* TVelodraRenderPassFXAA::GetFinalOutputTexture() const {
    TVelodraTextureBitmap* bitmap = GetFBOTexture();
    return bitmap ? &bitmap->Texture() : GetOutputTexture();
}

void TVelodraRenderPassFXAA::SetCompositeInputTexture(TTexture* ATexture) {
    if (!FShader) return;
    // Cleared so that the next first iteration records ATexture as its base instead of restoring
    // the old one.
    FBaseTexture = nullptr;
    Material()->SetInputTexture(ATexture);
}

// Counting back from the last iteration, even distances draw into the composite texture and odd
// ones into the spare one. With FIterations 3 (last 2) the targets are composite, spare,
// composite; with 2 they are spare, composite. An iteration count below 1 acts as 1.
TTexture* TVelodraRenderPassFXAA::IterationTarget(int AIteration) {
    TVelodraTextureBitmap* composite = GetFBOTexture();
    if (!composite) return nullptr;
    const int last = std::max(1, FIterations) - 1;
    if ((last - AIteration) % 2 == 0) return &composite->Texture();
    // The spare texture is remade when it is missing or when the composite texture changed size,
    // as an RGBA8 render target of the same size.
    if (!FSpareTexture || FSpareTexture->Width() != composite->Width() || FSpareTexture->Height() != composite->Height()) {
        FSpareTexture = std::make_unique<TVelodraTextureBitmap>();
        FSpareTexture->BeginSetup();
        FSpareTexture->Style.Include(TTextureStyle::RenderTarget);
        FSpareTexture->SetComponents(TPixelFormatEx::RGBA8);
        FSpareTexture->SetFormat(TPixelFormatEx::BGRA);
        FSpareTexture->SetDataType(TVelodraTextureDataType::dtUnsignedByte);
        FSpareTexture->SetSize(composite->Width(), composite->Height());
        FSpareTexture->EndSetup();
    }
    return &FSpareTexture->Texture();
}

void TVelodraRenderPassFXAA::BeginSetup(int ACount, TRenderPass* APass) {
    TVelodraRenderPassController::BeginSetup(ACount, APass);
    TVelodraContext* context = RendererContext();
    TFXAAMaterial* material = Material();
    if (!context || !material) return;
    context->SetContextStates({TContextState::csZTestOff, TContextState::csZWriteOff, TContextState::csColorWriteOn,
                               TContextState::csFrontFace});
    if (FViewport) {
        context->SetCameraMatrix(FViewport->GetCurrentCameraMatrix());
        context->SetCameraAngleOfView(FViewport->GetCurrentCameraAngleOfView());
    }
    // Later iterations read what the previous one drew. The first iteration restores the
    // remembered base, or on the very first run takes the material's current input as that base.
    if (ACount > 0) {
        material->SetInputTexture(IterationTarget(ACount - 1));
    } else if (FBaseTexture) {
        material->SetInputTexture(FBaseTexture);
    } else {
        FBaseTexture = material->GetInputTexture();
    }
    context->AttachTextureToDefaultBuffer(IterationTarget(ACount), TRenderTarget::Color_0);
    // Only the first iteration clears its target, to transparent black.
    if (ACount == 0)
        if (TFrameBufferObject* buffer = context->DefaultFrameBuffer())
            buffer->Clear(TRenderTargets{TRenderTarget::Color_0}, TAlphaColorF(0, 0, 0, 0), 1.0f, 0, false);
}

void TVelodraRenderPassFXAA::EndSetup(int ACount, TRenderPass* APass) {
    if (TVelodraContext* context = RendererContext()) {
        context->SetContextState(TContextState::csZTestOff);
        context->SetContextState(TContextState::csZWriteOff);
        context->SetContextState(TContextState::csFrontFace);
    }
    TVelodraRenderPassController::EndSetup(ACount, APass);
}

} // namespace velodra
