/*
 * Pairs a bitmap with a texture that is made on demand, and uses FTextureOutdated to track whether
 * the texture's pixels lag behind the bitmap's. Texture() makes the texture, matches its size and
 * format, and lets subclasses prepare it. UpdateTexture then creates the API texture if needed and
 * uploads the pixels. DoChange marks the pixels stale after each change to the bitmap.
 */
#include "platform/context/TextureBitmap.hpp"

namespace velodra {

TTextureBitmap::TTextureBitmap(int AWidth, int AHeight, TPixelFormat AFormat) : TBitmap(AWidth, AHeight, AFormat) {}

TTextureBitmap::~TTextureBitmap() = default;

TTexture& TTextureBitmap::Texture() {
    if (!FTexture) {
        FTexture = CreateTexture();
        FTextureOutdated = true;
    }
    SyncTextureSize();
    PrepareTexture(*FTexture);
    return *FTexture;
}

std::unique_ptr<TTexture> TTextureBitmap::CreateTexture() { return std::make_unique<TTexture>(); }

void TTextureBitmap::SyncTextureSize() {
    if (FTexture->Width() != Width() || FTexture->Height() != Height()) {
        FTexture->SetSize(Width(), Height());
        // A resize drops the API texture (see TTexture::SetSize), so the pixels must be uploaded
        // again.
        FTextureOutdated = true;
    }
    // A compressed bitmap format is not passed on, so the texture keeps its own format.
    if (FTexture->PixelFormat() != PixelFormat() && !IsCompressed(PixelFormat())) FTexture->SetPixelFormat(PixelFormat());
}

void TTextureBitmap::UpdateTexture() {
    TTexture& texture = Texture();
    if (texture.IsEmpty()) return;
    if (texture.Handle() == 0) {
        texture.Initialize();
        // A newly created API texture holds no pixels yet, so it needs an upload even if the
        // bitmap did not change.
        FTextureOutdated = true;
    }
    // The handle is checked again: if initialising gave no handle, there is nothing to upload
    // into, and the flag stays set for the next call.
    if (!FTextureOutdated || texture.Handle() == 0) return;
    // A render-target texture only gets storage. The bitmap's pixels are not uploaded into it.
    if (!texture.Style().Contains(TTextureStyle::RenderTarget)) {
        auto bytes = Bytes();
        texture.UpdateTexture(bytes.data(), Pitch());
    }
    FTextureOutdated = false;
}

void TTextureBitmap::Assign(const TBitmap& ASource) {
    if (const auto* source = dynamic_cast<const TTextureBitmap*>(&ASource); source && source != this) {
        WrapS = source->WrapS;
        WrapT = source->WrapT;
        WrapR = source->WrapR;
    }
    TBitmap::Assign(ASource);
}

std::unique_ptr<TBitmap> TTextureBitmap::Clone() const {
    auto copy = std::make_unique<TTextureBitmap>();
    copy->Assign(*this);
    return copy;
}

void TTextureBitmap::DoChange() {
    FTextureOutdated = true;
    TBitmap::DoChange();
}

void TTextureBitmap::FreeTexture() { FTexture.reset(); }

} // namespace velodra
