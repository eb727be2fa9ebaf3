/*
 * Implements the default material. It keeps a shader data block, a texture pool and two node
 * builders, one per stage, whose printed GLSL texts become the vertex and fragment shader sources.
 * A change clears the print-failure flag and reprints both texts; each print first rebuilds that
 * stage's texture uniform declarations from the pool. Attached behaviours then adjust each
 * builder, and the program is marked stale. CreateShaderProgram registers both sources with the
 * shader manager under names unique to this object, and the destructor releases that pair.
 */
#include "materials/DefaultMaterial.hpp"

#include "materials/DefaultMaterialSource.hpp"
#include "materials/GLSLDeclarations.hpp"
#include "materials/GLSLFragmentShader.hpp"
#include "materials/GLSLVertexShader.hpp"

#include "context/ShaderManager.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <cstdint>
#include <cstdio>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraDefaultMaterial, "Velodra.Material.Default")

namespace {

TVelodraShaderData InitialShaderData() {
    // Starts value-initialised, so every field not set below is zero. Only pass 0 and material 0
    // get defaults, and every texture slot of material 0 gets a tiling of 1×1.
    TVelodraShaderData d{};
    d.ShadingModel = static_cast<std::int32_t>(TVelodraShadingModel::smBlinnPhong);
    d.ShadingIntensity = 1.0f;
    d.Brightness = 1.0f;
    d.ViewSize = TVector3D(0, 0, 1.0f, 1000.0f);
    d.FogMode = 3;
    d.FogDensity = 0.001f;
    d.FogStart = 100.0f;
    d.FogEnd = 500.0f;
    d.FogColor = TAlphaColorF(0, 0, 0, 1);
    TVelodraShaderPassData& pass = d.PassData[0];
    pass.NormalIntensity = 1.0f;
    pass.ParallaxLevels = 16;
    pass.PBRMetallic = 0.25f;
    pass.PBRRoughness = 0.75f;
    pass.PBRAO = 1.0f;
    TVelodraShaderMaterial& m = d.Material[0];
    m.Emissive = TAlphaColorF(0, 0, 0, 1);
    m.Ambient = TAlphaColorF(0.5f, 0.5f, 0.5f, 1);
    m.Diffuse = TAlphaColorF(1, 1, 1, 1);
    m.Specular = TAlphaColorF(0.75f, 0.75f, 0.75f, 1);
    m.Clipping = TAlphaColorF(0, 0, 0, 0);
    m.AlphaCutoff = TPointF(0, 0);
    m.ToneMapExp = 1.0f;
    m.Displacement = TVector3D(0.1f, 0.1f, 0.1f, 1.0f);
    m.Features = TVector3D(1, 0, 0, 0);
    m.Shininess = 32.0f;
    m.Textures = 1;
    for (TVelodraShaderTexture& t : m.Texture) t.Tiling = TPointF(1, 1);
    return d;
}

// The uniform kind of a pool entry's texture: 2D, 3D, cube, 3D image, 2D array.
int UniformTextureKind(TVelodraTextureKind AKind) {
    switch (AKind) {
    // Values follow the order in the comment above; any kind not listed, including plain 2D, maps
    // to 0.
    case TVelodraTextureKind::Texture3D: return 1;
    case TVelodraTextureKind::CubeMap: return 2;
    case TVelodraTextureKind::ImageTexture3D: return 3;
    case TVelodraTextureKind::Array2D: return 4;
    default: return 0;
    }
}

bool IsUnsignedIntegerFormat(TPixelFormatEx AFormat) {
    // Only the listed unsigned integer formats give true; every other format gives false.
    switch (AFormat) {
    case TPixelFormatEx::R8UI: case TPixelFormatEx::R16UI: case TPixelFormatEx::R32UI:
    case TPixelFormatEx::RG8UI: case TPixelFormatEx::RG16UI: case TPixelFormatEx::RG32UI:
    case TPixelFormatEx::RGB8UI: case TPixelFormatEx::RGB16UI: case TPixelFormatEx::RGB32UI:
    case TPixelFormatEx::RGBA8UI: case TPixelFormatEx::RGB10_A2UI: case TPixelFormatEx::RGBA16UI:
    case TPixelFormatEx::RGBA32UI: return true;
    default: return false;
    }
}

TContextShaderKind StageShaderKind(int AStage) {
    // Any stage other than 0 counts as pixel. DoGetTextureShaderVariables rejects values outside 0
    // and 1 before this is called.
    return AStage == 0 ? TContextShaderKind::VertexShader : TContextShaderKind::PixelShader;
}

} // namespace

TVelodraDefaultMaterial::TVelodraDefaultMaterial(TMaterialSource*) : FShaderData(InitialShaderData()) {
    FRef = std::make_unique<TVelodraDefaultMaterialRef>();
    FRef->Material = this;
    // The initialise hook: the pool, then the two builders and their first texts.
    ResetTexturePool();
    FVSNode = std::make_unique<TVelodraGLSLVertexShader>(this);
    UpdateVertexShader();
    FFSNode = std::make_unique<TVelodraGLSLFragmentShader>(this);
    // Each update prints its text immediately, so a failing print raises out of the constructor.
    UpdateFragmentShader();
    // Run last, so TimeInfo starts at the moment the material is ready.
    RestartTimeStamps();
}

float TVelodraDefaultMaterial::TimeStampSeconds() {
    // Ticks are divided by ticks per second in double and then narrowed. For example, 5,000,000
    // ticks at 1,000,000 per second give 5.0.
    return static_cast<float>(static_cast<double>(TStopwatch::GetTimeStamp()) / TStopwatch::TicksPerSecond);
}

void TVelodraDefaultMaterial::RestartTimeStamps() {
    FStopWatch = TStopwatch::StartNew();
    const float now = TimeStampSeconds();
    // The first three components start at the same second count, and the fourth is 0.
    FShaderData.TimeInfo = TVector3D(now, now, now, 0);
}

TVelodraDefaultMaterial::~TVelodraDefaultMaterial() {
    // The pair registered for this material goes with it (programs of the same source that other
    // materials still use stay).
    RemoveShaderProgram();
}

std::string TVelodraDefaultMaterial::ShaderName(TVelodraShaderStage AStage) const {
    // Sixteen hex digits plus the terminator. The object address keeps each material's names
    // distinct; for example, an object at 0x1a2b gives "default-0000000000001a2b.fvs".
    char identity[17];
    std::snprintf(identity, sizeof identity, "%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
    return Format(AStage == TVelodraShaderStage::Vertex ? "default-%s.fvs" : "default-%s.fps", std::string(identity));
}

// ---- texts of the two stages ----

void TVelodraDefaultMaterial::ApplyShadingModelDefines(TVelodraNodeBuilder& ABuilder) const {
    const char* defines[] = {"PHONG", "BLINNPHONG", "PBR"};
    const int model = FShaderData.ShadingModel; // Lambert: none of them
    for (int i = 0; i < 3; ++i) {
        // For models 1 to 3 exactly one define remains. For example, model 2 adds BLINNPHONG and
        // removes PHONG and PBR; any other value removes all three.
        if (model == i + 1)
            ABuilder.AddDefine(defines[i]);
        else
            ABuilder.RemoveDefine(defines[i]);
    }
}

void TVelodraDefaultMaterial::BuildShaderSource(TVelodraShaderStage AStage) {
    const bool vertex = AStage == TVelodraShaderStage::Vertex;
    TVelodraNodeBuilder& builder = vertex ? static_cast<TVelodraNodeBuilder&>(*FVSNode) : *FFSNode;
    // Added on every build, for both stages.
    builder.AddDefine("CLIPPINGPLANE");
    ApplyShadingModelDefines(builder);
    // Gathered before printing, because this call clears and refills the builder's texture uniform
    // node, so the print sees the current pool.
    std::vector<TContextShaderVariable> variables = DoGetTextureShaderVariables(vertex ? 0 : 1);
    std::string text;
    try {
        builder.Print(text);
    } catch (Exception& e) {
        // The material draws nothing until a later change prints both texts again.
        FPrintFailed = true;
        // The exception keeps its cause, gains the class and stage prefix, and is rethrown
        // unchanged otherwise. The stage's previous source stays in place, because the assignment
        // below is skipped.
        e.PrefixMessage(Format("%s: failed to build the %s shader: ", ClassName(), vertex ? "vertex" : "fragment"));
        throw;
    }
    (vertex ? FVSShaderSource : FFSShaderSource) = TContextShaderSource(TContextShaderArch::GLSL, text, std::move(variables));
}

void TVelodraDefaultMaterial::UpdateVertexShader() {
    BuildShaderSource(TVelodraShaderStage::Vertex);
    // Behaviours are called after the stage's text has been stored; links without a behaviour are
    // skipped.
    for (const TVelodraMaterialBehaviourLink& link : FBehaviours)
        if (link.Behaviour) link.Behaviour->OnUpdateShader(*this, *FVSNode, TVelodraShaderStage::Vertex);
    // Only marks the program stale; CreateShaderProgram is what clears the flag.
    FUpdateShaderProgram = true;
}

void TVelodraDefaultMaterial::UpdateFragmentShader() {
    BuildShaderSource(TVelodraShaderStage::Fragment);
    for (const TVelodraMaterialBehaviourLink& link : FBehaviours)
        if (link.Behaviour) link.Behaviour->OnUpdateShader(*this, *FFSNode, TVelodraShaderStage::Fragment);
    FUpdateShaderProgram = true;
}

void TVelodraDefaultMaterial::DoChange() {
    // Cleared before reprinting, so two successful prints let the material draw again. If either
    // print raises, the flag is set again and the base DoChange is not reached.
    FPrintFailed = false;
    UpdateVertexShader();
    UpdateFragmentShader();
    TCustomMaterial::DoChange();
}

void TVelodraDefaultMaterial::UpdateShaderProgram() {
    FUpdateShaderProgram = true;
    Change();
}

std::vector<TContextShaderVariable> TVelodraDefaultMaterial::DoGetTextureShaderVariables(int AStage) {
    // Stage 0 is the vertex builder and 1 the fragment builder; any other value raises.
    if (AStage != 0 && AStage != 1)
        throw Exception("TVelodraDefaultMaterial.DoGetTextureShaderVariables - invalid shader kind");
    TVelodraNodeBuilder* builder = AStage == 0 ? static_cast<TVelodraNodeBuilder*>(FVSNode.get()) : FFSNode.get();
    TVelodraCompositeNode* container =
        builder && builder->Globals && builder->Globals->Uniforms ? builder->Globals->Uniforms->Textures : nullptr;
    // Raises when the builder, its globals, its uniforms or the texture node is missing, including
    // before the builder is created.
    if (!container) throw Exception("texture node not found in uniform globals");
    // The container and this stage's index are reset, so each call rebuilds the declarations from
    // scratch and numbers variables from 0.
    container->Clear();
    int& index = AStage == 0 ? FVSVarIndex : FFSVarIndex;
    index = 0;

    std::vector<TContextShaderVariable> variables;
    // Each named entry adds one uniform node and one texture variable with the next index, so node
    // order and variable indices match.
    auto declare = [&](const TVelodraTexturePoolEntry& AEntry, const std::string& AName) {
        container->AddNew<TVelodraGLSLTextureUniformNode>(AName, UniformTextureKind(AEntry.TextureKind),
                                                          IsUnsignedIntegerFormat(AEntry.InternalFormat));
        variables.emplace_back(AName, TContextShaderVariableKind::Texture, index++);
    };
    const TContextShaderKind kind = StageShaderKind(AStage);
    int pooled = 0;
    for (int i = 0; i < FTextures->Count(); ++i) {
        const TVelodraTexturePoolEntry& entry = FTextures->Items(i);
        if (entry.ShaderKind != kind) continue;
        // An entry gets its own uniform when the pool is not declared as an array, or when the
        // entry is dynamic or excluded from the array. Such entries without a name are skipped and
        // take no index.
        if (!FTextures->DeclareAsArray || entry.IsDynamic || entry.IgnoreInArray) {
            if (!entry.Name.empty()) declare(entry, entry.Name);
            continue;
        }
        // A pooled entry only gets a variable named after its array slot; for example, the third
        // pooled entry becomes "PoolTexture[2]". The single array node is added after the loop.
        variables.emplace_back(Format("PoolTexture[%d]", pooled++), TContextShaderVariableKind::Texture, index++);
    }
    // One array node covers all pooled entries. The fragment stage declares it even when there are
    // none, with length 1: zero pooled fragment entries give "PoolTexture[1]", while zero pooled
    // vertex entries give no node.
    if (FTextures->DeclareAsArray && (pooled > 0 || AStage == 1))
        container->AddNew<TVelodraGLSLTextureUniformNode>(Format("PoolTexture[%d]", pooled > 0 ? pooled : 1));
    // Each stage's call overwrites this count. The fragment call runs last in both the constructor
    // and DoChange, so its count is the one that remains.
    FShaderData.Material[0].PoolTextures = FTextures->DeclareAsArray ? pooled : 0;
    return variables;
}

// ---- the program ----

void TVelodraDefaultMaterial::RemoveShaderProgram() {
    // The current pair is read before SetShaders clears it, so the manager receives the shaders
    // this material held.
    TContextShader* vertex = VertexShader();
    TContextShader* pixel = PixelShader();
    SetShaders(nullptr, nullptr);
    // Nothing is released when neither shader is set, as before the first CreateShaderProgram.
    if (vertex || pixel) TShaderManager::ReleaseShaderPair(vertex, pixel);
}

void TVelodraDefaultMaterial::CreateShaderProgram() {
    // The previous pair is released first, so this material holds at most one registered pair at a
    // time.
    RemoveShaderProgram();
    FErrorOnBuildingShader = false;
    // Names come from ShaderName, so each material registers under its own pair of names.
    TContextShader* vertex =
        TShaderManager::RegisterShader(ShaderName(TVelodraShaderStage::Vertex), TContextShaderKind::VertexShader, FVSShaderSource);
    TContextShader* pixel =
        TShaderManager::RegisterShader(ShaderName(TVelodraShaderStage::Fragment), TContextShaderKind::PixelShader, FFSShaderSource);
    SetShaders(vertex, pixel);
    FUpdateShaderProgram = false;
    FProgramRebuilt = true;
}

void TVelodraDefaultMaterial::RegisterUniformBuffers(TShaderProgram& AProgram) {
    for (const TVelodraMaterialBehaviourLink& link : FBehaviours)
        if (link.Behaviour) link.Behaviour->RegisterUniformBuffers(*this, AProgram);
}

// ---- texture pool ----

void TVelodraDefaultMaterial::ResetTexturePool() {
    // Created only once; later resets keep the same pool object and just empty it.
    if (!FTextures) FTextures = std::make_unique<TVelodraTexturePool>();
    FTextures->Clear();
}

void TVelodraDefaultMaterial::AssignTexturePool(const TVelodraBitmapPool& ABitmaps) {
    // Previous entries are dropped, and the array flag is copied before the entries: one pool
    // entry per bitmap, in the same order. The shader texts are not reprinted here.
    FTextures->Clear();
    FTextures->DeclareAsArray = ABitmaps.DeclareAsArray;
    for (int i = 0; i < ABitmaps.Count(); ++i) FTextures->Add().Assign(ABitmaps.Items(i));
}

TVelodraTexturePoolEntry* TVelodraDefaultMaterial::FindTexturePoolEntryByName(const std::string& AName) const {
    // Returns the first entry whose name matches exactly, or null when none does.
    for (int i = 0; i < FTextures->Count(); ++i)
        if (FTextures->Items(i).Name == AName) return &FTextures->Items(i);
    return nullptr;
}

void TVelodraDefaultMaterial::UpdateAllowedTextures() {
    // Only this flag reads the vertex builder; every other flag comes from the fragment builder's
    // defines.
    AllowDisplacementMapTexture = FVSNode->Defined("DISPLACEMENT");
    AllowTexture0 = FragmentDefined("USE_TEXTURE0");
    AllowNormalMapTexture = FragmentDefined("NORMALMAP");
    AllowDepthTexture = FragmentDefined("DEPTH");
    AllowReflectionTexture = FragmentDefined("REFLECTION");
    AllowRefractionTexture = FragmentDefined("REFRACTION");
    AllowEnvironmentTexture = FragmentDefined("ENVIRONMENT");
    // Needs SHADOW together with either mapping define. For example, SHADOW alone leaves the
    // shadow map disallowed.
    AllowShadowMapTexture =
        FragmentDefined("SHADOW") && (FragmentDefined("SHADOWMAPPING") || FragmentDefined("VARIANCESHADOWMAPPING"));
    AllowSpecularMapTexture = FragmentDefined("SPECULARMAP") || FragmentDefined("SpecularMapTexture");
    AllowPOMTexture = FragmentDefined("POM");
    AllowEmissiveTexture = FragmentDefined("EMISSIVEMAP") || FragmentDefined("PBR_TEX_EMISSIVE");
    AllowMetalnessTexture = FragmentDefined("PBR_TEX_METALLIC");
    AllowRoughnessTexture = FragmentDefined("PBR_TEX_ROUGHNESS");
    AllowAmbientOcclusionTexture = FragmentDefined("PBR_TEX_AO");
}

} // namespace velodra
