/*
 * Blurs an input texture in two passes through a pass instance that always runs two iterations.
 * Iteration 0 fits both pass textures to the input and draws it horizontally into the first one.
 * Iteration 1 draws the first texture vertically into the second. EndSetup of iteration 1 records
 * which input was blurred, and GetBlurredTexture returns the second texture only for that input,
 * otherwise the input itself.
 */
#include "viewport/GaussianBlur.hpp"

#include "viewport/ControllerRenderPass.hpp"
#include "viewport/PassShaderTexts.hpp"

#include "context/Context.hpp"
#include "context/Texture.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <cmath>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TGaussianBlurMaterial, "Viewport.RenderPass.Embedded")
VELODRA_IMPLEMENT_CLASS(TVelodraRenderPassGaussianBlur, "Viewport.RenderPass.Embedded")

namespace {

// The horizontal pass, then the vertical one.
constexpr int BlurPassCount = 2;

// The blur's pass instance: two iterations whatever the controller's count, and no scene at all
// while there is nothing to blur (the input then stands for the output).
class TGaussianBlurRenderPass : public TControllerRenderPass {
public:
    TGaussianBlurRenderPass(TVelodraContext* AContext, TVelodraRenderPassGaussianBlur* ABlur)
        : TControllerRenderPass(AContext, ABlur), FBlur(ABlur) {}
    // Fixed at two, whatever FIterations says.
    int Iterations() const override { return BlurPassCount; }
    // Without work the base BeginScene is never called, so nothing is drawn and FBlurredInput
    // stays unset. GetBlurredTexture then hands out the input.
    bool BeginScene() override { return FBlur->HasBlurWork() && TControllerRenderPass::BeginScene(); }

private:
    TVelodraRenderPassGaussianBlur* FBlur;
};

} // namespace

TGaussianBlurKernel GaussianBlurKernel(float AAmount) {
    // The negated test also rejects NaN. Amount 3 gives sigma 1.5 and radius ceil(4.5) = 5.
    if (!(AAmount > 0.0f)) return {};
    const float sigma = 0.5f * AAmount;
    return {static_cast<int>(std::ceil(3.0f * sigma)), sigma};
}

// ---- material source ----

TGaussianBlurMaterial* TGaussianBlurMaterialSource::Material() {
    return static_cast<TGaussianBlurMaterial*>(GetValidMaterial());
}

std::unique_ptr<TVelodraRenderPassMaterial> TGaussianBlurMaterialSource::CreateMaterial() {
    return std::make_unique<TGaussianBlurMaterial>(this);
}

// ---- material ----

TGaussianBlurMaterial::TGaussianBlurMaterial(TVelodraRenderPassMaterialSource* ASource)
    : TVelodraRenderPassMaterial(ASource) {
    // The object id makes the shader names specific to each material instance.
    const auto identity = static_cast<std::uint64_t>(ObjectId());
    FVertexShader = MakePassShader(TContextShaderKind::VertexShader, Format("gaussian.blur-%d.fvs", identity),
                                   GaussianBlurVertexShaderText(),
                                   {TContextShaderVariable("ModelViewProjMatrix", TContextShaderVariableKind::Matrix, 0, 4)});
    FPixelShader = MakePassShader(TContextShaderKind::PixelShader, Format("gaussian.blur-%d.fps", identity),
                                  GaussianBlurPixelShaderText(),
                                  {TContextShaderVariable("Input", TContextShaderVariableKind::Texture, 0),
                                   TContextShaderVariable("Kernel", TContextShaderVariableKind::Vector, 1)});
}

// Only stored here; DoApply reads these values when the material is applied.
void TGaussianBlurMaterial::SetPass(TTexture* AInput, int AAxis, const TGaussianBlurKernel& AKernel) {
    FInputTexture = AInput;
    FAxis = AAxis;
    FKernel = AKernel;
}

void TGaussianBlurMaterial::DoApply(TContext3D& AContext) {
    TVelodraContext* context = ApplyPassShaders(AContext, FVertexShader.get(), FPixelShader.get());
    if (!context) return;
    if (!FInputTexture) throw Exception("gaussian blur pass - input texture empty");
    context->SetShaderVariable("Input", FInputTexture);
    // Packs the axis as a unit direction, then the radius and sigma: axis 1, radius 5, sigma 1.5
    // gives (0, 1, 5, 1.5).
    const TVector3D kernel(FAxis == 0 ? 1.0f : 0.0f, FAxis == 0 ? 0.0f : 1.0f, static_cast<float>(FKernel.Radius),
                           FKernel.Sigma);
    context->SetShaderVariable("Kernel", &kernel, 1);
}

// ---- controller ----

TVelodraRenderPassGaussianBlur::~TVelodraRenderPassGaussianBlur() = default;

void TVelodraRenderPassGaussianBlur::InitDefaults() {
    TVelodraRenderPassEmbedded::InitDefaults();
    FMethod = TRenderPassMethod::RectToFBO;
    // Matches the two iterations the pass instance runs.
    FIterations = BlurPassCount;
}

std::unique_ptr<TVelodraRenderPassMaterialSource> TVelodraRenderPassGaussianBlur::CreateShader() {
    return std::make_unique<TGaussianBlurMaterialSource>(this);
}

TGaussianBlurMaterial* TVelodraRenderPassGaussianBlur::Material() {
    return FShader ? static_cast<TGaussianBlurMaterialSource&>(*FShader).Material() : nullptr;
}

// The pass runs on the controller's own renderer context, not the one passed in; without that
// context there is no pass instance.
std::unique_ptr<TRenderPass> TVelodraRenderPassGaussianBlur::CreateRenderPassInstance(TVelodraContext*) {
    if (!RendererContext()) return nullptr;
    auto pass = std::make_unique<TGaussianBlurRenderPass>(RendererContext(), this);
    pass->TakeSettingsFrom(*this);
    return pass;
}

bool TVelodraRenderPassGaussianBlur::HasBlurWork() const {
    const TTexture* input = GetBlurInput();
    // An empty input texture counts as no work, just like a missing one.
    return input && !input->IsEmpty() && GetKernel().Radius > 0;
}

TTexture* TVelodraRenderPassGaussianBlur::GetBlurredTexture() const {
    TTexture* input = GetBlurInput();
    // The pointer comparison makes a new input, or an amount that no longer blurs, fall back to
    // the input at once, before the next blur runs.
    if (input && input == FBlurredInput && GetKernel().Radius > 0 && FPassTextures[1]) return FPassTextures[1].get();
    return input;
}

TVelodraTexture* TVelodraRenderPassGaussianBlur::GetPassTexture(int AIndex) const {
    // Indices outside 0 and 1 give nullptr.
    return AIndex >= 0 && AIndex < BlurPassCount ? FPassTextures[static_cast<std::size_t>(AIndex)].get() : nullptr;
}

void TVelodraRenderPassGaussianBlur::FitPassTextures(const TTexture& AInput) {
    // A render target keeps the input's channels; any other input blurs into RGBA8.
    const auto* typed = dynamic_cast<const TVelodraTexture*>(&AInput);
    const TPixelFormatEx components = typed ? typed->Components() : TPixelFormatEx::RGBA8;
    const TPixelFormatEx format = typed ? typed->Format() : TPixelFormatEx::BGRA;
    const TVelodraTextureDataType dataType = typed ? typed->DataType() : TVelodraTextureDataType::dtUnsignedByte;
    // A texture that already matches in size and format is kept; any other is replaced, and what
    // it held is dropped.
    for (auto& texture : FPassTextures) {
        if (texture && texture->Size() == AInput.Size() && texture->Components() == components &&
            texture->Format() == format && texture->DataType() == dataType)
            continue;
        texture = CreateVelodraTexture();
        texture->SetStyle({TTextureStyle::RenderTarget});
        texture->SetSize(AInput.Width(), AInput.Height());
        texture->SetFormat(components, format, dataType);
        texture->SetMinFilter(TTextureFilter::Nearest);
        texture->SetMagFilter(TTextureFilter::Nearest);
        // Clamping to the edge is what repeats the edge texels for samples beyond the image.
        texture->SetWraps(TTextureWrap::ClampToEdge, TTextureWrap::ClampToEdge, TTextureWrap::ClampToEdge);
    }
}

void TVelodraRenderPassGaussianBlur::BeginSetup(int ACount, TRenderPass* APass) {
    TVelodraRenderPassEmbedded::BeginSetup(ACount, APass);
    TVelodraContext* context = RendererContext();
    TGaussianBlurMaterial* material = Material();
    TTexture* input = GetBlurInput();
    if (!context || !material || !input) return;
    // Even iterations blur along x from the input; odd ones blur along y from the first pass
    // texture.
    const int axis = ACount % BlurPassCount;
    if (axis == 0) {
        // Cleared while a new blur is under way, so GetBlurredTexture returns the input until
        // iteration 1 ends.
        FBlurredInput = nullptr;
        FitPassTextures(*input);
    }
    material->SetPass(axis == 0 ? input : FPassTextures[0].get(), axis, GetKernel());
    context->SetContextStates({TContextState::csZTestOff, TContextState::csZWriteOff, TContextState::csColorWriteOn,
                               TContextState::csFrontFace});
    context->AttachTextureToDefaultBuffer(FPassTextures[static_cast<std::size_t>(axis)].get(), TRenderTarget::Color_0);
    // Only the pass texture is drawn into: a renderer's other targets (its G-buffer) stay as they are.
    if (TFrameBufferObject* buffer = context->DefaultFrameBuffer()) buffer->Prepare(TRenderTargets{TRenderTarget::Color_0});
    // The viewport covers the whole input, which the pass textures match in size.
    context->SetContextSize(0, 0, input->Width(), input->Height());
}

void TVelodraRenderPassGaussianBlur::EndSetup(int ACount, TRenderPass* APass) {
    // Only after the vertical pass does the second texture hold the blur of this input.
    if (ACount % BlurPassCount == BlurPassCount - 1) FBlurredInput = GetBlurInput();
    TVelodraRenderPassEmbedded::EndSetup(ACount, APass);
}

} // namespace velodra
