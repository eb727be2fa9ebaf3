/*
 * Implements the engine's texture bitmap. Its setters take a recursive lock, change kind, format,
 * data type or size, and then call ValidateBuffer to fit the upload buffer, unless a
 * BeginSetup/EndSetup batch defers that. CreateTexture gets an engine texture from the texture
 * class slot, and the PrepareTexture override copies the bitmap's settings onto it through
 * ApplySettings. ApplySettings first finalizes an existing API texture when the storage shape
 * changes. The upload methods check the kind, the size and the buffer length before they hand raw
 * pointers to the texture's virtual upload calls.
 */
#include "context/TextureBitmap.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

namespace velodra {

namespace {

// A power of two has one bit set, so clearing the lowest set bit gives zero: 64 & 63 = 0, but 48 &
// 47 = 32. A > 0 refuses zero and negative values.
bool IsPowerOfTwo(int A) { return A > 0 && (A & (A - 1)) == 0; }

// The upload formats SetFormat accepts; every other value is refused, and that includes the
// default components value RGBA8.
bool IsBaseFormat(TPixelFormatEx A) {
    using F = TPixelFormatEx;
    switch (A) {
    case F::RGB: case F::RGBA: case F::BGR: case F::BGRA: case F::L: case F::LA: case F::Alpha: case F::R:
    case F::RedInteger: case F::RG: case F::RGInteger: case F::RGBInteger: case F::RGBAInteger:
    case F::StencilIndex: case F::Depth: case F::DepthStencil:
        return true;
    default: return false;
    }
}

} // namespace

TVelodraTextureBitmap::TVelodraTextureBitmap() = default;

TVelodraTextureBitmap::TVelodraTextureBitmap(int AWidth, int AHeight) : TTextureBitmap(AWidth, AHeight) {}

TVelodraTextureBitmap::~TVelodraTextureBitmap() {
    FBitmapStates.Include(TBitmapState::bsDestroying);
    FBuffer.clear();
}

void TVelodraTextureBitmap::BeginSetup() {
    std::lock_guard lock(FLock);
    // Nested calls raise the counter, and bsUpdating stays set until the outermost EndSetup brings
    // it back to zero.
    ++FSettingUp;
    FBitmapStates.Include(TBitmapState::bsUpdating);
}

void TVelodraTextureBitmap::EndSetup() {
    std::lock_guard lock(FLock);
    // An unmatched EndSetup leaves the counter at zero instead of making it negative, and it still
    // validates the buffer and clears bsUpdating.
    if (FSettingUp > 0) --FSettingUp;
    if (FSettingUp == 0) {
        // Validation runs once for the whole batch, after kind, format, type and size are all set,
        // so a half-applied combination never sizes a buffer.
        ValidateBuffer();
        FBitmapStates.Exclude(TBitmapState::bsUpdating);
    }
}

void TVelodraTextureBitmap::ValidateBuffer() {
    // The mutex is recursive, so setters that already hold it can call this.
    std::lock_guard lock(FLock);
    const std::size_t element = static_cast<std::size_t>(TextureDataTypeSize(FDataType));
    // The 3D and 2D array kinds hold no buffer here, because their data comes from caller buffers
    // through UpdateBuffer or Update3DSlice. ImageTexture3D is not in this branch and falls
    // through to the 2D sizing.
    if (FKind == TVelodraTextureKind::Texture3D || FKind == TVelodraTextureKind::Array2D) {
        // Swapping with an empty vector frees the memory, which clear() alone would keep.
        std::vector<std::uint8_t>().swap(FBuffer);
        return;
    }
    // The bitmap's own pixels are the upload when they are what the texture takes; anything else
    // needs a buffer of exactly the upload's size (a buffer that merely matches the bitmap's byte
    // count would be read with the wrong layout or overrun).
    const bool plain = FFormat == TPixelFormatEx::BGRA && FDataType == TVelodraTextureDataType::dtUnsignedByte &&
                       PixelFormat() == TPixelFormat::BGRA;
    if (plain) {
        std::vector<std::uint8_t>().swap(FBuffer);
        return;
    }
    // The depth is not part of this size. Example: a 256 x 128 image whose format gets 3 from
    // BytesPerPixel and whose data type is 4 bytes wide needs 256*128*3*4 = 393,216 bytes.
    const std::size_t needed = static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()) *
                               static_cast<std::size_t>(TPixelFormatExHelper::BytesPerPixel(FFormat)) * element;
    // The buffer is reallocated and zeroed only when its size changes; a buffer of the same size
    // keeps its contents.
    if (FBuffer.size() != needed) FBuffer.assign(needed, 0);
}

TVelodraTextureKind TVelodraTextureBitmap::Kind() const {
    std::lock_guard lock(FLock);
    return FKind;
}

void TVelodraTextureBitmap::SetKind(TVelodraTextureKind AKind) {
    std::lock_guard lock(FLock);
    FKind = AKind;
    // Inside a setup batch this validation waits for EndSetup.
    if (FSettingUp == 0) ValidateBuffer();
}

TPixelFormatEx TVelodraTextureBitmap::Format() const {
    std::lock_guard lock(FLock);
    return FFormat;
}

void TVelodraTextureBitmap::SetFormat(TPixelFormatEx AFormat) {
    // The check runs before the lock and before any change, so a refused format leaves the bitmap
    // as it was.
    if (!IsBaseFormat(AFormat)) throw Exception("invalid texture format");
    std::lock_guard lock(FLock);
    FFormat = AFormat;
    // Formats the bitmap can hold re-create its pixel storage; the others live in the upload buffer.
    if (static_cast<int>(AFormat) < 24 && AFormat != TPixelFormatEx::None)
        SetPixelFormat(TPixelFormatExHelper::ToPixelFormat(AFormat));
    if (FSettingUp == 0) ValidateBuffer();
}

TPixelFormatEx TVelodraTextureBitmap::Components() const {
    std::lock_guard lock(FLock);
    return FComponents;
}

void TVelodraTextureBitmap::SetComponents(TPixelFormatEx AComponents) {
    std::lock_guard lock(FLock);
    // The components play no part in the upload buffer's size, so this setter runs no validation.
    FComponents = AComponents;
}

TVelodraTextureDataType TVelodraTextureBitmap::DataType() const {
    std::lock_guard lock(FLock);
    return FDataType;
}

void TVelodraTextureBitmap::SetDataType(TVelodraTextureDataType ADataType) {
    TextureDataTypeSize(ADataType); // refuses unknown types before anything changes
    std::lock_guard lock(FLock);
    FDataType = ADataType;
    if (FSettingUp == 0) ValidateBuffer();
}

int TVelodraTextureBitmap::Depth3D() const {
    std::lock_guard lock(FLock);
    return FDepth;
}

void TVelodraTextureBitmap::Set3DSize(int AWidth, int AHeight, int ADepth) {
    // Only the depth is checked here, and zero passes; width and height go to SetSize.
    if (ADepth < 0) throw EArgumentOutOfRangeException(velodra::Format("invalid texture depth %d", ADepth));
    std::lock_guard lock(FLock);
    // Width and Height change here, and ValidateBuffer computes the buffer size from them.
    SetSize(AWidth, AHeight);
    FDepth = ADepth;
    if (FSettingUp == 0) ValidateBuffer();
}

TVelodraCubeMapFace TVelodraTextureBitmap::AttachedCubeMapFace() const {
    std::lock_guard lock(FLock);
    return FAttachedCubeMapFace;
}

void TVelodraTextureBitmap::SetAttachedCubeMapFace(TVelodraCubeMapFace AFace) {
    std::lock_guard lock(FLock);
    FAttachedCubeMapFace = AFace;
}

// The texture comes through the texture class slot, so it is the backend's class when one is
// installed.
std::unique_ptr<TTexture> TVelodraTextureBitmap::CreateTexture() { return CreateVelodraTexture(); }

void TVelodraTextureBitmap::ApplySettings(TVelodraTexture& T) const {
    std::lock_guard lock(FLock);
    // Kind, components, depth and mip level count shape the texture's storage. An API texture
    // (non-zero handle) is finalized before they change so it does not keep the old shape. Wraps,
    // filters, border colour and style are set without that step.
    const bool storageChanges = T.Kind() != FKind || T.Components() != FComponents || T.Depth() != FDepth ||
                                T.MipMapLevels() != MipMapLevels;
    if (storageChanges && T.Handle() != 0) T.Finalize();
    T.SetKind(FKind);
    T.SetFormat(FComponents, FFormat, FDataType);
    T.SetWraps(WrapS, WrapT, WrapR);
    T.SetBorderColor(BorderColor);
    T.SetDepth(FDepth);
    T.SetMipMapLevels(MipMapLevels);
    T.SetAttachedCubeMapFace(FAttachedCubeMapFace);
    T.SetMinFilter(MinFilter);
    T.SetMagFilter(MagFilter);
    T.SetStyle(Style);
}

void TVelodraTextureBitmap::PrepareTexture(TTexture& ATexture) {
    // Textures that are not engine textures are left unchanged.
    if (auto* engine = dynamic_cast<TVelodraTexture*>(&ATexture)) ApplySettings(*engine);
}

TVelodraTexture& TVelodraTextureBitmap::GetVelodraTexture() {
    TTexture& t = Texture();
    auto* engine = dynamic_cast<TVelodraTexture*>(&t);
    // Raised when Texture() returns something that is not a TVelodraTexture.
    if (!engine) throw Exception("texture bitmap holds no engine texture");
    return *engine;
}

void TVelodraTextureBitmap::DestroyResources() {
    std::lock_guard lock(FLock);
    // The texture and the buffer are released under one hold of the lock, so a setter's
    // ValidateBuffer cannot run between the two steps.
    FreeTexture();
    std::vector<std::uint8_t>().swap(FBuffer);
}

void TVelodraTextureBitmap::Assign(const TBitmap& ASource) {
    if (&ASource == this) return;
    if (const auto* src = dynamic_cast<const TVelodraTextureBitmap*>(&ASource)) {
        // std::scoped_lock takes both mutexes with deadlock avoidance, so two bitmaps that assign
        // to each other on different threads do not deadlock.
        std::scoped_lock lock(FLock, src->FLock);
        FKind = src->FKind;
        if (!ProtectFormatSettings) {
            FComponents = src->FComponents;
            FFormat = src->FFormat;
            FDataType = src->FDataType;
        }
        MinFilter = src->MinFilter;
        MagFilter = src->MagFilter;
        BorderColor = src->BorderColor;
        FAttachedCubeMapFace = src->FAttachedCubeMapFace;
        Style = src->Style;
        MipMapLevels = src->MipMapLevels;
        FDepth = src->FDepth;
    }
    // The base copy runs for any source after the engine settings; a source that is not an engine
    // bitmap brings only what the base copies.
    TTextureBitmap::Assign(ASource);
}

std::unique_ptr<TBitmap> TVelodraTextureBitmap::Clone() const {
    // The copy is default-built, so its ProtectFormatSettings is false and Assign always copies
    // the format settings into it.
    auto copy = std::make_unique<TVelodraTextureBitmap>();
    copy->Assign(*this);
    return copy;
}

void TVelodraTextureBitmap::UpdateBuffer(std::span<const std::uint8_t> ABuffer) {
    TVelodraTexture& texture = GetVelodraTexture();
    // Cube maps take one upload per face, so the whole-image path refuses them.
    if (texture.Kind() == TVelodraTextureKind::CubeMap)
        throw Exception("invalid texture type - use UpdateCubeMapFace for cube maps");
    if (texture.IsEmpty()) throw Exception("Cannot upload texture for an empty bitmap");
    // A shorter buffer is refused because the texture reads UploadSize bytes from the pointer; a
    // longer one passes.
    if (ABuffer.size() < texture.UploadSize())
        throw EArgumentOutOfRangeException(velodra::Format("texture upload needs %d bytes, %d given",
                                                  static_cast<std::int64_t>(texture.UploadSize()),
                                                  static_cast<std::int64_t>(ABuffer.size())));
    texture.UploadBuffer(ABuffer.data());
}

void TVelodraTextureBitmap::Update3DSlice(int ASlice, std::span<const std::uint8_t> ABuffer) {
    TVelodraTexture& texture = GetVelodraTexture();
    if (!IsVolumeKind(texture.Kind())) throw Exception("invalid texture type - 3D texture expected");
    if (ASlice < 0 || ASlice >= texture.Depth())
        throw EArgumentOutOfRangeException(velodra::Format("texture slice %d outside 0..%d", ASlice, texture.Depth() - 1));
    // UploadSize covers every layer: 786,432 bytes over a depth of 3 gives 262,144 bytes per
    // slice. For a depth of zero the slice check above has already thrown, so this never divides
    // by zero.
    const std::size_t layer = texture.UploadSize() / static_cast<std::size_t>(texture.Depth());
    if (ABuffer.size() < layer)
        throw EArgumentOutOfRangeException(velodra::Format("texture slice upload needs %d bytes, %d given",
                                                  static_cast<std::int64_t>(layer),
                                                  static_cast<std::int64_t>(ABuffer.size())));
    texture.Upload3DSlice(ASlice, ABuffer.data());
}

void TVelodraTextureBitmap::UpdateCubeMapFace(TVelodraCubeMapFace ASide, TBitmap& ABitmap) {
    // This checks the bitmap's own kind; the texture's kind is set from it by ApplySettings.
    if (Kind() != TVelodraTextureKind::CubeMap) throw Exception("invalid texture type - cube map expected");
    // Example: 256 x 256 passes, while 256 x 128 (not square) and 200 x 200 (not a power of two)
    // are refused.
    if (ABitmap.Width() != ABitmap.Height() || !IsPowerOfTwo(ABitmap.Width()))
        throw Exception("Invalid cube map face texture size! Cubemap texture needs to be even and dimension must be "
                        "a power of 2 (2^x).");
    // The cube map takes the size of the latest face.
    if (Width() != ABitmap.Width() || Height() != ABitmap.Height()) SetSize(ABitmap.Width(), ABitmap.Height());
    std::unique_ptr<TBitmap> converted;
    TBitmap* source = &ABitmap;
    // Faces are uploaded as BGRA. A face in another pixel format is converted in a clone, so the
    // caller's bitmap stays unchanged.
    if (ABitmap.PixelFormat() != TPixelFormat::BGRA) {
        converted = ABitmap.Clone();
        converted->ConvertTo(TPixelFormat::BGRA);
        source = converted.get();
    }
    TVelodraTexture& texture = GetVelodraTexture();
    // The API texture is created on demand, so it exists before the face upload.
    if (texture.Handle() == 0) texture.Initialize();
    // The pitch goes along with the data so the texture can step through rows that may be padded.
    TBitmapData data = source->Map(TMapAccess::Read);
    texture.UploadCubeMapFace(ASide, data.Data(), data.Pitch());
}

void TVelodraTextureBitmap::Recompress() { std::lock_guard lock(FLock); }

void TVelodraTextureBitmap::Decompress() { std::lock_guard lock(FLock); }

} // namespace velodra
