// Before every draw: the program is (re)built if a setting changed, the "ShaderData" block is filled
// from the context and the material, the textures are bound and the block is uploaded in one piece.
#include "materials/DefaultMaterial.hpp"

#include "materials/DefaultMaterialSource.hpp"
#include "materials/GLSLFragmentShader.hpp"
#include "materials/MaterialPassInput.hpp"

#include "context/Context.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>

namespace velodra {

namespace {

// W is set to 1 so each corner stored in the block is a point, not a direction.
TVector3D AsPoint(const TPoint3D& APoint) { return TVector3D(APoint.X, APoint.Y, APoint.Z, 1.0f); }

// The name a failure of the material is reported under: its source's name and class.
std::string SourceTitle(const TVelodraDefaultMaterialSource* ASource) {
    // With no source, failures are reported under "?".
    if (!ASource) return "?";
    // An empty name also becomes "?", so the report reads "<name or ?> (<class name>)".
    return Format("%s (%s)", ASource->Name().empty() ? std::string("?") : ASource->Name(), ASource->ClassName());
}

} // namespace

// A pending build runs before the error test, so that test sees the result of this build. A
// material whose print failed returns before either.
void TVelodraDefaultMaterial::DoApply(TContext3D& AContext) {
    if (FPrintFailed) return;
    if (FUpdateShaderProgram) CreateShaderProgram();
    if (FErrorOnBuildingShader) return;

    // Null for any other context type. The base apply still runs, but every step after the
    // availability test below is skipped.
    auto* context = dynamic_cast<TVelodraContext*>(&AContext);
    try {
        TCustomMaterial::DoApply(AContext);
        // A usable context with no current program after the base apply means compiling or linking
        // failed. The throw sends that case through the same catch as other failures.
        if (context && context->IsContextAvailable() && !TVelodraContext::GetCurrentProgram())
            throw Exception("the program did not compile or link (see the shader log above)");
    } catch (Exception& e) {
        // Reported once; the material then draws nothing until a change rebuilds it.
        FErrorOnBuildingShader = true;
        DebugLog(TLogLevel::Error, Format("%s - failed to compile shader ...", SourceTitle(FOwnerSource)) + "\r\n" + e.Message());
        // Rethrown after marking and logging, so the caller also sees the failure.
        throw;
    }
    if (!context || !context->IsContextAvailable()) return;

    // Not null here: an available context without a current program would have thrown above.
    TShaderProgram& program = *TVelodraContext::GetCurrentProgram();
    // Materials that print the same texts share one program: registering again points the block at
    // the data of the material that draws now.
    program.RegisterUniformBuffer("ShaderData", &FShaderData, sizeof FShaderData);
    // The material's extra uniform buffers are registered once after a rebuild. The flag is
    // cleared so later draws skip this.
    if (FProgramRebuilt) {
        RegisterUniformBuffers(program);
        FProgramRebuilt = false;
    }

    // Behaviours write into the block first, so any field a later step also writes ends with that
    // step's value.
    ApplyBehaviours(*context);
    if (FMeasureTime) ApplyTimeInfo();
    ApplyMatrices(*context);
    ApplyTextures(*context);
    ApplyRenderPassInputs(*context);
    ApplyShadowMaps(*context);
    ApplyReflection(*context);
    ApplyRefraction(*context);
    ApplyDepthTexture(*context);
    ApplyEnvironment(*context);
    ApplyLights(*context);
    ApplyFog(*context);
    // One upload after every step has written the block. A write made after this reaches the GPU
    // only on the next draw.
    program.PushUniformBuffers();
}

void TVelodraDefaultMaterial::ApplyBehaviours(TVelodraContext& AContext) {
    // Links without a behaviour are skipped.
    for (const TVelodraMaterialBehaviourLink& link : FBehaviours)
        if (link.Behaviour) link.Behaviour->Apply(*this, AContext);
}

// Z takes the previous render time and Y the new stamp; for example, Y 2.0 followed by a stamp of
// 2.016 gives Z 2.0 and Y 2.016. W is the stopwatch's elapsed seconds, not Y minus Z.
void TVelodraDefaultMaterial::ApplyTimeInfo() {
    TVector3D& time = FShaderData.TimeInfo;
    time.Z = time.Y;
    time.Y = TimeStampSeconds();
    time.W = static_cast<float>(FStopWatch.ElapsedSeconds());
}

void TVelodraDefaultMaterial::ApplyMatrices(TVelodraContext& AContext) {
    TVelodraShaderData& d = FShaderData;
    // A plain draw hands the current matrix to a_ModelMatrix itself (one instance).
    const TBoundingBox& scene = AContext.GetSceneBoundary();
    const TBoundingBox& frustum = AContext.GetFrustumBoundary();
    d.SceneMin = AsPoint(scene.MinCorner());
    d.SceneMax = AsPoint(scene.MaxCorner());
    d.FrustumMin = AsPoint(frustum.MinCorner());
    d.FrustumMax = AsPoint(frustum.MaxCorner());
    // The union box encloses both the scene and the frustum boxes.
    const TBoundingBox both = scene.Union(frustum);
    d.BoundaryMin = AsPoint(both.MinCorner());
    d.BoundaryMax = AsPoint(both.MaxCorner());
    // Z and W are replaced by the context's planes on each draw, so values set through
    // SetNearLimit/SetFarLimit hold only until the next apply.
    d.ViewSize = TVector3D(static_cast<float>(AContext.Width()), static_cast<float>(AContext.Height()),
                           AContext.NearPlane(), AContext.FarPlane());
    // Options and the plane are reset on every draw so flags from the previous draw do not carry
    // over. Only clipping plane 0 is looked at.
    d.Options = 0;
    d.ClippingPlane = TVector3D(0, 0, 0, 0);
    if (AContext.IsClippingPlaneActive(0)) {
        d.Options |= TVelodraShaderOptions::ClippingPlane;
        d.ClippingPlane = AContext.GetClippingPlane(0).AsVector();
    }
    if (AContext.IsTranslucentRendering()) d.Options |= TVelodraShaderOptions::Translucent;
    d.ModelViewProjectionMatrix = AContext.CurrentModelViewProjectionMatrix();
    d.ViewMatrix = AContext.CurrentCameraMatrix();
    d.ProjectionMatrix = AContext.CurrentProjectionMatrix();
    // The eye is where the inverse view matrix takes the origin; it looks down the view's -Z axis.
    const TMatrix3D& inverseView = AContext.CurrentCameraInvMatrix();
    // The translation sits in row 3 of the inverse view matrix.
    d.EyePos = TVector3D(inverseView.M[3][0], inverseView.M[3][1], inverseView.M[3][2], 1.0f);
    const TMatrix3D& view = d.ViewMatrix;
    // Column 2 of the view matrix, negated and normalised, gives the forward direction.
    d.ViewDir = TPoint3D(-view.M[0][2], -view.M[1][2], -view.M[2][2]).Normalize();
    // The sign carries the inversion, e.g. intensity 1.5 with inverse mapping becomes -1.5.
    d.PassData[0].NormalIntensity = FInverseNormalMapping ? -FNormalIntensity : FNormalIntensity;
}

void TVelodraDefaultMaterial::ApplyTextures(TVelodraContext& AContext) {
    TVelodraShaderMaterial& m = FShaderData.Material[0];
    m.Features.X = AContext.CurrentOpacity();
    FShaderData.PassData[0].TranslucentDistance = AContext.TranslucentDistance();
    // The count covers every entry, dynamic ones included. Tiling is written only for the first
    // VelodraMaxMaterialTextures entries.
    m.Textures = FTextures->Count();
    int pooled = 0;
    for (int i = 0; i < FTextures->Count(); ++i) {
        TVelodraTexturePoolEntry& entry = FTextures->Items(i);
        if (i < VelodraMaxMaterialTextures) m.Texture[i].Tiling = entry.Tiling;
        // Dynamic entries keep their tiling and their place in the count but are not bound here.
        if (entry.IsDynamic) continue;
        if (entry.Bitmap) entry.Bitmap->UpdateTexture(); // the pixels reach the GPU when first drawn
        // In array mode only bound entries take array indices. With A dynamic, B, C ignoring the
        // array, and D, B binds as PoolTexture[0], C under its own name and D as PoolTexture[1].
        const bool inArray = FTextures->DeclareAsArray && !entry.IgnoreInArray;
        AContext.SetShaderVariable(inArray ? Format("PoolTexture[%d]", pooled++) : entry.Name, entry.Texture);
    }
}

void TVelodraDefaultMaterial::ApplyRenderPassInputs(TVelodraContext& AContext) {
    if (!FOwnerSource) return;
    for (const auto& [name, pass] : FOwnerSource->Inputs()) {
        // Inputs whose name starts with "ShadowMapTexture" are left to ApplyShadowMaps, which
        // binds them only when shadows are on.
        if (!pass || name.starts_with("ShadowMapTexture")) continue;
        AContext.SetShaderVariable(name, pass->PassOutputTexture());
    }
}

void TVelodraDefaultMaterial::ApplyShadowMaps(TVelodraContext& AContext) {
    if (!FShadows || !FOwnerSource) return;
    for (int i = 0; i < VelodraMaxShadowMaps; ++i) {
        IVelodraMaterialPassInput* pass = FOwnerSource->ShadowMapPass(i);
        if (!pass) continue;
        // Same rule as PassMatrix: the pass's own matrix unless it has none and wraps another
        // pass. The texture still comes from the pass itself.
        const IVelodraMaterialPassInput* source = pass->HasTextureMatrix() || !pass->WrappedPass() ? pass : pass->WrappedPass();
        // Slots without a pass keep whatever matrix they held before.
        FShaderData.PassData[0].ShadowMapMatrix[i] = source->PassTextureMatrix();
        AContext.SetShaderVariable(TVelodraDefaultMaterialSource::ShadowMapName(i), pass->PassOutputTexture());
    }
}

namespace {

// The matrix of APass, or of the pass it reads from when it has none of its own.
TMatrix3D PassMatrix(const IVelodraMaterialPassInput& APass) {
    if (!APass.HasTextureMatrix() && APass.WrappedPass()) return APass.WrappedPass()->PassTextureMatrix();
    return APass.PassTextureMatrix();
}

} // namespace

void TVelodraDefaultMaterial::ApplyReflection(TVelodraContext&) {
    // Needs the flag, a source and the fragment define. A zero or negative power, or a disabled
    // pass, leaves the previous matrix in the block.
    if (!FReflections || !FOwnerSource || !FFSNode->Defined("REFLECTION")) return;
    IVelodraMaterialPassInput* pass = FOwnerSource->ReflectionPass();
    if (!pass || !pass->PassEnabled() || FShaderData.PassData[0].ReflectionPower <= 0) return;
    FShaderData.PassData[0].ReflectTextureMatrix = PassMatrix(*pass);
}

void TVelodraDefaultMaterial::ApplyRefraction(TVelodraContext& AContext) {
    if (!FRefractions || !FOwnerSource || !FFSNode->Defined("REFRACTION")) return;
    IVelodraMaterialPassInput* pass = FOwnerSource->RefractionPass();
    if (!pass || !pass->PassEnabled() || FShaderData.PassData[0].RefractionPower <= 0) return;
    FShaderData.PassData[0].RefractTextureMatrix = PassMatrix(*pass);
    // With UseRefractionDepth the refraction pass's depth feeds DepthTexture. ApplyDepthTexture
    // runs after this and then leaves it in place.
    if (UseRefractionDepth) AContext.SetShaderVariable("DepthTexture", pass->PassDepthTexture());
}

void TVelodraDefaultMaterial::ApplyDepthTexture(TVelodraContext& AContext) {
    if (!FOwnerSource || !FFSNode->Defined("DEPTH")) return;
    IVelodraMaterialPassInput* refraction = FOwnerSource->RefractionPass();
    // Skips when the refraction pass already supplies depth, so the binding made by
    // ApplyRefraction is not overwritten.
    if (UseRefractionDepth && refraction && refraction->PassDepthTexture()) return; // depth comes from refraction
    if (IVelodraMaterialPassInput* depth = FOwnerSource->DepthPass())
        AContext.SetShaderVariable("DepthTexture", depth->PassOutputTexture());
}

void TVelodraDefaultMaterial::ApplyEnvironment(TVelodraContext&) {
    if (!FEnvironment || !FOwnerSource || !FFSNode->Defined("ENVIRONMENT")) return;
    IVelodraMaterialPassInput* pass = FOwnerSource->EnvironmentPass();
    if (!pass || !pass->PassEnabled()) return;
    // Scales x, y and z by 0.5 and moves them by 0.5, transposed.
    const TMatrix3D bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1);
    FShaderData.PassData[0].ReflectTextureMatrix = bias.Transpose();
}

void TVelodraDefaultMaterial::ApplyLights(TVelodraContext& AContext) {
    int count = 0;
    // Disabled lights are skipped and only the first VelodraMaxShaderLights enabled ones are kept.
    // With room for 8 and ten enabled, count ends at 8. Entries past count keep older data, and
    // LightsCount bounds them.
    for (const TVelodraShaderLight& light : AContext.ShaderLights()) {
        if (count == VelodraMaxShaderLights) break;
        if (light.IsEnabled()) FShaderData.Lights[count++] = light;
    }
    FShaderData.LightsCount = count;
}

void TVelodraDefaultMaterial::ApplyFog(TVelodraContext& AContext) {
    const TVelodraFogSettings& fog = AContext.Fog;
    // The enabled flag is OR-ed into the mode value, e.g. enabled with mode 2 gives 3.
    FShaderData.FogMode = (fog.Enabled ? 1 : 0) | fog.Mode;
    FShaderData.FogDensity = fog.Density;
    // Start and end are held within 0.1..1000, so 0 becomes 0.1 and 5000 becomes 1000.
    FShaderData.FogStart = std::clamp(fog.FogStart, 0.1f, 1000.0f);
    FShaderData.FogEnd = std::clamp(fog.FogEnd, 0.1f, 1000.0f);
    FShaderData.FogColor = fog.Color;
}

} // namespace velodra
