#pragma once
// TTexture: a GPU texture as the framework sees it (size, pixel format, styles, filters and the API
// name the context gave it). The context manager's default context class creates, fills and
// releases it; a texture without a handle is initialised on first use.
#include "platform/comp/Object.hpp"
#include "platform/context/ContextTypes.hpp"
#include "platform/image/PixelFormat.hpp"

#include <cstdint>

namespace velodra {

enum class TTextureStyle : std::uint8_t { MipMaps, Dynamic, RenderTarget, Volatile };
using TTextureStyles = TEnumSet<TTextureStyle>;

enum class TTextureFilter : std::uint8_t { Nearest, Linear };
// How sampling outside [0, 1] wraps, per texture axis.
enum class TTextureWrap : std::uint8_t { Clamp = 0, ClampToEdge = 1, ClampToBorder = 2, Repeated = 3, MirroredRepeat = 4 };

class TTexture : public TObject {
    VELODRA_CLASS(TTexture, TObject)
public:
    TTexture();
    // Releases the API texture through the context manager.
    ~TTexture() override;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TSize Size() const { return {FWidth, FHeight}; }
    // A new size releases the API texture (it is re-created at the new size on next use).
    void SetSize(int AWidth, int AHeight);
    bool IsEmpty() const { return FWidth <= 0 || FHeight <= 0; }

    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat AFormat) { FPixelFormat = AFormat; }
    TTextureStyles Style() const { return FStyle; }
    void SetStyle(TTextureStyles AStyle) { FStyle = AStyle; }
    TTextureFilter MinFilter() const { return FMinFilter; }
    void SetMinFilter(TTextureFilter AFilter) { FMinFilter = AFilter; }
    TTextureFilter MagFilter() const { return FMagFilter; }
    void SetMagFilter(TTextureFilter AFilter) { FMagFilter = AFilter; }
    float TextureScale() const { return FTextureScale; }
    void SetTextureScale(float AScale) { FTextureScale = AScale; }

    // The API name; 0 until the context initialised the texture.
    std::uint32_t Handle() const { return FHandle; }
    // Called by the context when it creates or deletes the API texture.
    virtual void SetHandle(std::uint32_t AHandle) { FHandle = AHandle; }

    // Through the context manager's default context class.
    void Initialize();
    void Finalize();
    void UpdateTexture(const void* ABits, int APitch);

    // Size, format, styles and filters (never the handle).
    virtual void Assign(const TTexture& ASource);

private:
    int FWidth = 0;
    int FHeight = 0;
    TPixelFormat FPixelFormat = TPixelFormat::BGRA;
    TTextureStyles FStyle;
    TTextureFilter FMinFilter = TTextureFilter::Linear;
    TTextureFilter FMagFilter = TTextureFilter::Linear;
    float FTextureScale = 1.0f;
    std::uint32_t FHandle = 0;
};

} // namespace velodra
