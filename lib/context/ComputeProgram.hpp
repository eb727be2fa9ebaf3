#pragma once
// A compute shader program on the shared OpenGL context (OpenGL 4.3): compiled on first use, fed with
// samplers, images and uniforms, dispatched, and freed with the object. Passes that work on textures
// without drawing (voxelizing a G-buffer) use it; drawing goes through materials.
#include "platform/math/Vector3D.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace velodra {

class TTexture;

class TComputeProgram {
public:
    // AName names the program in error messages.
    TComputeProgram(std::string AName, std::string ASource);
    ~TComputeProgram();
    TComputeProgram(const TComputeProgram&) = delete;
    TComputeProgram& operator=(const TComputeProgram&) = delete;

    // Compiles and links on the first call; raises with the driver's log when that fails (and again
    // on every later call, without compiling again).
    void Use();
    bool IsLinked() const { return FProgram != 0; }

    // Uniforms of the program in use; a name the program does not have is ignored, as the driver does.
    void SetVector(const char* AName, const TVector3D& AValue);
    void SetInteger(const char* AName, std::int32_t AValue);
    // ATexture (any kind) on texture unit AUnit, read through the sampler AName.
    void BindSampler(const char* AName, int AUnit, TTexture* ATexture);
    // Level ALevel of ATexture as the write-only rgba8 image of unit AUnit (layered for 3D textures).
    void BindImageRGBA8(int AUnit, TTexture* ATexture, int ALevel);

    // Runs the work groups, makes the image writes visible to later texture reads, and unbinds the
    // program, samplers and images it bound.
    void Dispatch(int AGroupsX, int AGroupsY, int AGroupsZ);

private:
    void Compile();
    void Unbind();

    std::string FName;
    std::string FSource;
    std::uint32_t FProgram = 0;
    std::string FError;
    std::vector<std::pair<int, std::uint32_t>> FBoundSamplers; // unit, target
    std::vector<int> FBoundImages;
};

} // namespace velodra
