// Bitmap and texture pools: the defaults of a new entry, what each assignment copies, the pool's
// update event on any bitmap change, and the list operations the material source relies on.
#include "materials/MaterialTypes.hpp"

#include "platform/core/Exceptions.hpp"

#include <gtest/gtest.h>

namespace velodra {
namespace {

// Every setting changed from its default.
void ChangeEverySetting(TVelodraPoolEntrySettings& AEntry) {
    AEntry.Name = "NormalMapTexture";
    AEntry.Tiling = {2, 3};
    AEntry.IsDynamic = true;
    AEntry.IgnoreInArray = true;
    AEntry.ShaderKind = TContextShaderKind::VertexShader;
    AEntry.TextureKind = TVelodraTextureKind::CubeMap;
    AEntry.InternalFormat = TPixelFormatEx::RGBA16F;
    AEntry.Format = TPixelFormatEx::RGBA;
    AEntry.DataType = TVelodraTextureDataType::dtHalfFloat;
    AEntry.WrapS = TVelodraTextureWrap::Repeated;
    AEntry.WrapT = TVelodraTextureWrap::MirroredRepeat;
    AEntry.WrapR = TVelodraTextureWrap::ClampToBorder;
    AEntry.MinFilter = TTextureFilter::Nearest;
    AEntry.MagFilter = TTextureFilter::Nearest;
    AEntry.BorderColor = {0.25f, 0.5f, 0.75f, 1};
}

// Fields are compared one at a time, with Tiling and BorderColor split per component, so a failure
// names exactly which setting a copy lost.
void ExpectSameSettings(const TVelodraPoolEntrySettings& A, const TVelodraPoolEntrySettings& B) {
    EXPECT_EQ(A.Name, B.Name);
    EXPECT_EQ(A.Tiling.X, B.Tiling.X);
    EXPECT_EQ(A.Tiling.Y, B.Tiling.Y);
    EXPECT_EQ(A.IsDynamic, B.IsDynamic);
    EXPECT_EQ(A.IgnoreInArray, B.IgnoreInArray);
    EXPECT_EQ(A.ShaderKind, B.ShaderKind);
    EXPECT_EQ(A.TextureKind, B.TextureKind);
    EXPECT_EQ(A.InternalFormat, B.InternalFormat);
    EXPECT_EQ(A.Format, B.Format);
    EXPECT_EQ(A.DataType, B.DataType);
    EXPECT_EQ(A.WrapS, B.WrapS);
    EXPECT_EQ(A.WrapT, B.WrapT);
    EXPECT_EQ(A.WrapR, B.WrapR);
    EXPECT_EQ(A.MinFilter, B.MinFilter);
    EXPECT_EQ(A.MagFilter, B.MagFilter);
    EXPECT_EQ(A.BorderColor.R, B.BorderColor.R);
    EXPECT_EQ(A.BorderColor.G, B.BorderColor.G);
    EXPECT_EQ(A.BorderColor.B, B.BorderColor.B);
    EXPECT_EQ(A.BorderColor.A, B.BorderColor.A);
}

// Both pool kinds share the settings base, so one loop checks each new entry's defaults. These
// are: an empty name, 1 x 1 tiling, a 2D pixel-shader texture, RGBA8 stored as BGRA unsigned
// bytes, clamping on all three axes, linear filtering and a border alpha of 0.
TEST(MaterialPools, NewEntriesHaveTheDocumentedDefaults) {
    TVelodraBitmapPool bitmaps;
    TVelodraTexturePool textures;
    const TVelodraPoolEntrySettings* entries[] = {&bitmaps.Add(), &textures.Add()};
    for (const TVelodraPoolEntrySettings* entry : entries) {
        EXPECT_EQ(entry->Name, "");
        EXPECT_EQ(entry->Tiling.X, 1);
        EXPECT_EQ(entry->Tiling.Y, 1);
        EXPECT_FALSE(entry->IsDynamic);
        EXPECT_FALSE(entry->IgnoreInArray);
        EXPECT_EQ(entry->ShaderKind, TContextShaderKind::PixelShader);
        EXPECT_EQ(entry->TextureKind, TVelodraTextureKind::Texture2D);
        EXPECT_EQ(entry->InternalFormat, TPixelFormatEx::RGBA8);
        EXPECT_EQ(entry->Format, TPixelFormatEx::BGRA);
        EXPECT_EQ(entry->DataType, TVelodraTextureDataType::dtUnsignedByte);
        EXPECT_EQ(entry->WrapS, TVelodraTextureWrap::Clamp);
        EXPECT_EQ(entry->WrapT, TVelodraTextureWrap::Clamp);
        EXPECT_EQ(entry->WrapR, TVelodraTextureWrap::Clamp);
        EXPECT_EQ(entry->MinFilter, TTextureFilter::Linear);
        EXPECT_EQ(entry->MagFilter, TTextureFilter::Linear);
        EXPECT_EQ(entry->BorderColor.A, 0);
    }
    // A new bitmap entry has unprotected format settings and a new texture entry has no texture.
    // Neither pool declares its textures as an array.
    EXPECT_FALSE(bitmaps.Items(0).ProtectFormatSettings());
    EXPECT_EQ(textures.Items(0).Texture, nullptr);
    EXPECT_FALSE(bitmaps.DeclareAsArray);
    EXPECT_FALSE(textures.DeclareAsArray);
}

// A texture entry assigned from a bitmap entry copies every setting. It takes the texture owned by
// that entry's bitmap, compared by address, rather than a copy.
TEST(MaterialPools, ABitmapEntryGivesATextureEntryItsSettingsAndItsBitmapsTexture) {
    TVelodraBitmapPool bitmaps;
    TVelodraBitmapPoolEntry& source = bitmaps.Add();
    ChangeEverySetting(source);
    source.SetProtectFormatSettings(true);

    TVelodraTexturePool textures;
    // An empty entry comes first, so the copy sits at index 1, and IndexOfTexture must find it
    // there by pointer. The texture of a bitmap that no texture entry holds gives -1.
    textures.Add();
    TVelodraTexturePoolEntry& copy = textures.Add();
    copy.Assign(source);
    ExpectSameSettings(copy, source);
    ASSERT_NE(copy.Texture, nullptr);
    EXPECT_EQ(copy.Texture, &source.Bitmap().GetVelodraTexture());

    EXPECT_EQ(textures.IndexOfTexture(copy.Texture), 1);
    TVelodraBitmapPoolEntry& other = bitmaps.Add();
    EXPECT_EQ(textures.IndexOfTexture(&other.Bitmap().GetVelodraTexture()), -1);
}

// Assign between bitmap entries copies the settings and the protection flag. The target keeps its
// own bitmap, filled with the source's pixels. Each bitmap change, the assignment included, raises
// the pool's OnUpdate with the pool itself.
TEST(MaterialPools, ABitmapEntryGivesAnotherItsSettingsACopyOfItsImageAndItsProtection) {
    TVelodraBitmapPool pool;
    int updates = 0;
    pool.OnUpdate = [&](TVelodraBitmapPool& APool) {
        EXPECT_EQ(&APool, &pool);
        ++updates;
    };
    TVelodraBitmapPoolEntry& source = pool.Add();
    TVelodraBitmapPoolEntry& target = pool.Add();
    // Adding entries alone raises no update.
    EXPECT_EQ(updates, 0);

    ChangeEverySetting(source);
    source.Bitmap().SetSize(2, 1);
    source.Bitmap().SetPixel(1, 0, 0xFF336699u);
    source.SetProtectFormatSettings(true);
    const int updatesBySource = updates;
    EXPECT_GT(updatesBySource, 0); // any change of an entry's bitmap reaches the pool

    target.Assign(source);
    ExpectSameSettings(target, source);
    EXPECT_NE(&target.Bitmap(), &source.Bitmap());
    ASSERT_EQ(target.Bitmap().Width(), 2);
    EXPECT_EQ(target.Bitmap().GetPixel(1, 0), 0xFF336699u);
    EXPECT_TRUE(target.ProtectFormatSettings());
    EXPECT_GT(updates, updatesBySource);

    // Changing the copy leaves the original's image alone.
    target.Bitmap().SetPixel(1, 0, 0xFF000000u);
    EXPECT_EQ(source.Bitmap().GetPixel(1, 0), 0xFF336699u);
}

// SetPixelFormat stores the format on both the entry and its bitmap. Repeating the format the
// bitmap already has keeps its pixels, while a half-float format switches the bitmap's components
// and data type along with the entry's.
TEST(MaterialPools, SettingThePixelFormatKeepsAnImageThatAlreadyHasIt) {
    TVelodraBitmapPool pool;
    TVelodraBitmapPoolEntry& entry = pool.Add();
    entry.SetPixelFormat(TPixelFormatEx::RGBA8, TPixelFormatEx::RGBA, TVelodraTextureDataType::dtUnsignedByte);
    EXPECT_EQ(entry.Format, TPixelFormatEx::RGBA);
    EXPECT_EQ(entry.Bitmap().Format(), TPixelFormatEx::RGBA);
    EXPECT_EQ(entry.Bitmap().Components(), TPixelFormatEx::RGBA8);

    entry.Bitmap().SetSize(1, 1);
    entry.Bitmap().SetPixel(0, 0, 0xFF123456u);
    entry.SetPixelFormat(TPixelFormatEx::RGBA8, TPixelFormatEx::RGBA, TVelodraTextureDataType::dtUnsignedByte);
    EXPECT_EQ(entry.Bitmap().GetPixel(0, 0), 0xFF123456u);

    entry.SetPixelFormat(TPixelFormatEx::RGBA16F, TPixelFormatEx::RGBA, TVelodraTextureDataType::dtHalfFloat);
    EXPECT_EQ(entry.Bitmap().Components(), TPixelFormatEx::RGBA16F);
    EXPECT_EQ(entry.Bitmap().DataType(), TVelodraTextureDataType::dtHalfFloat);
    EXPECT_EQ(entry.DataType, TVelodraTextureDataType::dtHalfFloat);
}

// Deleting index 1 moves the third entry down to index 1 at the same address. An index below 0 or
// equal to Count raises EListError from both Items and Delete.
TEST(MaterialPools, EntriesAreAddedFoundAndDeletedByIndex) {
    TVelodraBitmapPool pool;
    TVelodraBitmapPoolEntry& first = pool.Add();
    pool.Add();
    TVelodraBitmapPoolEntry& third = pool.Add();
    EXPECT_EQ(first.Pool(), &pool);
    EXPECT_EQ(pool.Count(), 3);
    EXPECT_EQ(pool.IndexOf(&third), 2);

    pool.Delete(1);
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_EQ(&pool.Items(1), &third);
    for (int bad : {-1, 2}) {
        EXPECT_THROW(pool.Items(bad), EListError);
        EXPECT_THROW(pool.Delete(bad), EListError);
    }
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
}

} // namespace
} // namespace velodra
