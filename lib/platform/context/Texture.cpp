/*
 * Keeps a texture's settings and its API name, and hands creation, pixel upload and release to the
 * context manager. Changing the size drops the API texture, so that it is made again at the new
 * size.
 */
#include "platform/context/Texture.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "platform/context/ContextManager.hpp"
#include "platform/core/Log.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TTexture, "Platform.Textures")

TTexture::TTexture() = default;

// A texture that never got a handle needs no release. A failure while releasing is logged and
// swallowed, because an exception must not leave a destructor.
TTexture::~TTexture() {
    if (FHandle == 0) return;
    try {
        TContextManager::FinalizeTexture(*this);
    } catch (const std::exception& e) {
        DebugLog(TLogLevel::Error, std::string("<ERROR> failed to release texture: ") + e.what());
    }
}

void TTexture::SetSize(int AWidth, int AHeight) {
    if (AWidth == FWidth && AHeight == FHeight) return;
    if (FHandle != 0) Finalize();
    FWidth = AWidth;
    FHeight = AHeight;
}

void TTexture::Initialize() { TContextManager::InitializeTexture(*this); }

void TTexture::Finalize() {
    if (FHandle != 0) TContextManager::FinalizeTexture(*this);
}

void TTexture::UpdateTexture(const void* ABits, int APitch) { TContextManager::UpdateTexture(*this, ABits, APitch); }

void TTexture::Assign(const TTexture& ASource) {
    if (&ASource == this) return;
    // SetSize runs first, so a texture whose size differs drops its own API texture before it
    // takes the source's settings.
    SetSize(ASource.FWidth, ASource.FHeight);
    FPixelFormat = ASource.FPixelFormat;
    FStyle = ASource.FStyle;
    FMinFilter = ASource.FMinFilter;
    FMagFilter = ASource.FMagFilter;
    FTextureScale = ASource.FTextureScale;
}

} // namespace velodra
