// Before every draw of the sky box: the program of the mode is bound, the block is filled from the
// context and uploaded in one piece.
#include "environment/SkyBoxMaterial.hpp"

#include "context/Context.hpp"

#include <algorithm>

namespace velodra {

void TVelodraSkyBoxMaterial::DoApply(TContext3D& AContext) {
    TContextShader* vertex = FCubeMapVS;
    TContextShader* fragment = FCubeMapFS;
    if (FMode == TVelodraSkyBoxMode::ProceduralSkyBox) {
        vertex = FProceduralVS;
        fragment = FProceduralFS;
    } else if (FMode == TVelodraSkyBoxMode::Blank) {
        vertex = FProceduralVS;
        fragment = FBlankFS;
    }
    auto* context = dynamic_cast<TVelodraContext*>(&AContext);
    if (vertex != FPrevVS || fragment != FPrevFS) {
        // The block leaves the program of the previous mode. Only that program: the one current
        // now may be another material's, whose blocks are not ours to drop.
        if (context && FPrevVS && FPrevFS)
            if (TShaderProgram* previous = context->GetProgram(FPrevVS, FPrevFS)) previous->ClearUniformBuffers();
        FShaderDataRegistered = false;
        FPrevVS = vertex;
        FPrevFS = fragment;
    }
    SetShaders(vertex, fragment);
    TCustomMaterial::DoApply(AContext);
    if (!context || !TVelodraContext::IsContextAvailable()) return;

    TSkyBoxShaderData& d = FShaderData;
    d.ModelViewProjMatrix = context->CurrentModelViewProjectionMatrix();
    d.ModelMatrix = context->CurrentMatrix();
    d.ViewMatrix = context->CurrentCameraMatrix();
    d.ProjMatrix = context->CurrentProjectionMatrix();
    d.Resolution = TVector3D(static_cast<float>(context->Width()), static_cast<float>(context->Height()), 0, 0);
    d.TimeInfo = TVector3D(static_cast<float>(FStopWatch.ElapsedSeconds()), 0, 0, 0);
    if (FMode == TVelodraSkyBoxMode::CubeMapSkyBox) context->SetShaderVariable("CubeMap", FCubeMap);
    // The eye is where the inverse view matrix takes the origin.
    const TMatrix3D& inverseView = context->CurrentCameraInvMatrix();
    d.EyePos = TVector3D(inverseView.M[3][0], inverseView.M[3][1], inverseView.M[3][2], 1.0f);
    const TVelodraFogSettings& fog = context->Fog;
    d.FogMode = FAllowFog ? (fog.Mode | (fog.Enabled ? 1 : 0)) : 0;
    d.FogDensity = fog.Density;
    d.FogStart = std::clamp(fog.FogStart, 0.01f, 1000.0f);
    d.FogEnd = std::clamp(fog.FogEnd, 1.0f, 100000.0f);
    d.FogColor = fog.Color;
    d.Settings = TVector3D(FStarsEnabled ? 1.0f : 0.0f, FCloudsEnabled ? 1.0f : 0.0f, 0, 0);

    TShaderProgram* program = TVelodraContext::GetCurrentProgram();
    if (!program) return;
    // Registering again points the block at this record: sky boxes whose programs are shared
    // (same texts) each upload their own.
    program->RegisterUniformBuffer("SkyBoxShaderData", &FShaderData, sizeof FShaderData);
    FShaderDataRegistered = true;
    program->PushUniformBuffers();
}

} // namespace velodra
