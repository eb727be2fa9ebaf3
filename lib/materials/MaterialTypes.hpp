#pragma once
// The images a material samples. A material source keeps them in a bitmap pool: each entry owns a
// texture bitmap and says how the shaders declare and sample it. The material draws from a texture
// pool of the same entries that hold only the bitmaps' GPU textures; the source refills it from the
// bitmap pool whenever the pool's update event fires (any entry's bitmap changed).
#include "context/PixelFormatEx.hpp"
#include "context/Texture.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/context/ContextShader.hpp"
#include "platform/math/Colors.hpp"
#include "platform/math/Points.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velodra {

// What both kinds of entry say about a texture, with the defaults of a new entry.
struct TVelodraPoolEntrySettings {
    std::string Name; // the display name, and the name of the texture variable
    TPointF Tiling{1, 1};
    bool IsDynamic = false; // a render pass supplies the texture per draw, not this entry
    bool IgnoreInArray = false;
    TContextShaderKind ShaderKind = TContextShaderKind::PixelShader;
    TVelodraTextureKind TextureKind = TVelodraTextureKind::Texture2D;
    TPixelFormatEx InternalFormat = TPixelFormatEx::RGBA8;
    TPixelFormatEx Format = TPixelFormatEx::BGRA;
    TVelodraTextureDataType DataType = TVelodraTextureDataType::dtUnsignedByte;
    TVelodraTextureWrap WrapS = TVelodraTextureWrap::Clamp;
    TVelodraTextureWrap WrapT = TVelodraTextureWrap::Clamp;
    TVelodraTextureWrap WrapR = TVelodraTextureWrap::Clamp;
    TTextureFilter MinFilter = TTextureFilter::Linear;
    TTextureFilter MagFilter = TTextureFilter::Linear;
    TAlphaColorF BorderColor{0, 0, 0, 0};
};

// The list operations both pools share; the pool owns its entries.
template <class TEntry> class TVelodraPoolEntries {
public:
    bool DeclareAsArray = false;

    int Count() const { return static_cast<int>(FEntries.size()); }
    // EListError for an index outside 0..Count-1.
    TEntry& Items(int AIndex) const { return *FEntries[CheckedIndex(AIndex)]; }
    int IndexOf(const TEntry* AEntry) const {
        for (int i = 0; i < Count(); ++i)
            if (FEntries[static_cast<std::size_t>(i)].get() == AEntry) return i;
        return -1;
    }
    void Delete(int AIndex) { FEntries.erase(FEntries.begin() + CheckedIndex(AIndex)); }
    void Clear() { FEntries.clear(); }

protected:
    TEntry& Append(std::unique_ptr<TEntry> AEntry) { return *FEntries.emplace_back(std::move(AEntry)); }
    std::size_t CheckedIndex(int AIndex) const;

private:
    std::vector<std::unique_ptr<TEntry>> FEntries;
};

class TVelodraBitmapPool;

class TVelodraBitmapPoolEntry : public TVelodraPoolEntrySettings {
public:
    explicit TVelodraBitmapPoolEntry(TVelodraBitmapPool* APool);
    TVelodraBitmapPoolEntry(const TVelodraBitmapPoolEntry&) = delete;
    TVelodraBitmapPoolEntry& operator=(const TVelodraBitmapPoolEntry&) = delete;

    TVelodraBitmapPool* Pool() const { return FPool; }
    // The image and its GPU texture; every change of it fires the pool's update event.
    TVelodraTextureBitmap& Bitmap() const { return *FBitmap; }
    // While set, assigning an image to the bitmap keeps the bitmap's formats and data type.
    bool ProtectFormatSettings() const { return FBitmap->ProtectFormatSettings; }
    void SetProtectFormatSettings(bool AValue) { FBitmap->ProtectFormatSettings = AValue; }
    // Stores the formats and data type and gives them to the bitmap, unless it already holds an
    // image of exactly these (its pixels would be lost).
    void SetPixelFormat(TPixelFormatEx AInternalFormat, TPixelFormatEx AFormat, TVelodraTextureDataType ADataType);
    // Everything of ASource: the settings, a copy of its image and ProtectFormatSettings.
    void Assign(const TVelodraBitmapPoolEntry& ASource);

private:
    TVelodraBitmapPool* FPool;
    std::unique_ptr<TVelodraTextureBitmap> FBitmap;
};

class TVelodraBitmapPool : public TVelodraPoolEntries<TVelodraBitmapPoolEntry> {
public:
    // Fired when an entry's bitmap changes.
    std::function<void(TVelodraBitmapPool& APool)> OnUpdate;

    TVelodraBitmapPoolEntry& Add() { return Append(std::make_unique<TVelodraBitmapPoolEntry>(this)); }
};

class TVelodraTexturePoolEntry : public TVelodraPoolEntrySettings {
public:
    TTexture* Texture = nullptr; // the bitmap's GPU texture; not owned

    // The settings of ASource and its bitmap's texture.
    void Assign(const TVelodraBitmapPoolEntry& ASource);
};

class TVelodraTexturePool : public TVelodraPoolEntries<TVelodraTexturePoolEntry> {
public:
    TVelodraTexturePoolEntry& Add() { return Append(std::make_unique<TVelodraTexturePoolEntry>()); }
    // The index of the first entry holding ATexture, else -1.
    int IndexOfTexture(const TTexture* ATexture) const;
};

} // namespace velodra
