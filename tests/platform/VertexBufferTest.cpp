/*
 * Checks three things: the vertex layout computed from a TVertexFormats set, the typed
 * TVertexBuffer accessors that read and write elements at their offsets, and TIndexBuffer's 16-
 * and 32-bit storage. Elements are packed in one fixed order, so offsets and vertex size follow
 * from which elements are present. The tests read raw bytes through ReadAt and compare Bytes
 * snapshots taken before and after calls, showing both what a setter wrote and that nothing else
 * changed. Out-of-range vertex numbers, slots and lengths must raise EArgumentOutOfRangeException
 * and leave the buffer as it was.
 */
#include "platform/core/Exceptions.hpp"
#include "platform/gfx/IndexBuffer.hpp"
#include "platform/gfx/VertexBuffer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

using namespace velodra;
using E = TVertexFormat;

namespace {

// Sixteen bits are set, one per element, so the buffer holds every element and gets the 160-byte
// vertex checked below.
TVertexFormats AllElements() { return TVertexFormats::FromBits(0xFFFF); }

// The byte offset is AVertex * VertexSize + AOffset; memcpy reads it without assuming the address
// is aligned for T.
template <typename T> T ReadAt(const TVertexBuffer& AVb, std::int64_t AVertex, std::size_t AOffset) {
    T value;
    std::memcpy(&value, AVb.Buffer() + AVertex * static_cast<std::int64_t>(AVb.VertexSize()) + AOffset, sizeof(T));
    return value;
}

std::vector<std::uint8_t> Bytes(const TVertexBuffer& AVb) { return {AVb.Buffer(), AVb.Buffer() + AVb.Size()}; }

TEST(VertexFormat, ElementsArePackedInTheFixedOrderNotByEnumerationValue) {
    // Element sizes behind these offsets: Vertex, Normal, BiNormal and Tangent take 12 bytes
    // (three floats), packed Color0-3 take 4, TexCoord0-3 take 8 and ColorF0-3 take 16, adding up
    // to 160.
    const std::vector<TVertexElementDeclaration> expected = {
        {E::Vertex, 0},     {E::Normal, 12},    {E::Color0, 24},    {E::Color1, 28},
        {E::Color2, 32},    {E::Color3, 36},    {E::TexCoord0, 40}, {E::TexCoord1, 48},
        {E::TexCoord2, 56}, {E::TexCoord3, 64}, {E::BiNormal, 72},  {E::Tangent, 84},
        {E::ColorF0, 96},   {E::ColorF1, 112},  {E::ColorF2, 128},  {E::ColorF3, 144}};
    const TVertexBuffer all(AllElements());
    EXPECT_EQ(all.GetVertexDeclarations(), expected);
    EXPECT_EQ(all.VertexSize(), 160u);
}

TEST(VertexFormat, SizesAndOffsetsOfTheFormatsInUse) {
    // Worked layout of the mesh default format: Vertex 0, Normal 12, TexCoord0 24, BiNormal 32,
    // Tangent 44, ColorF0 56, 72 in total. Without TexCoord0 everything after Normal moves up 8
    // bytes, so ColorF0 sits at 48 and the vertex is 64 bytes. Absent elements take no space, so
    // Vertex plus Color1 puts TexCoord3 at 16. An absent element, as in the empty format, reports
    // offset 0.
    const struct {
        TVertexFormats Format;
        std::size_t Size;
        TVertexFormat Element;
        std::size_t Offset;
    } cases[] = {
        // What vertices with one colour and no texture coordinates get.
        {{E::Vertex, E::Normal, E::BiNormal, E::Tangent, E::ColorF0}, 64, E::ColorF0, 48},
        // A mesh definition's default format.
        {{E::Vertex, E::Normal, E::ColorF0, E::TexCoord0, E::BiNormal, E::Tangent}, 72, E::TexCoord0, 24},
        {{E::Vertex, E::Normal, E::ColorF0, E::TexCoord0, E::BiNormal, E::Tangent}, 72, E::ColorF0, 56},
        {{E::Vertex, E::Normal, E::ColorF0, E::TexCoord0, E::BiNormal, E::Tangent}, 72, E::Tangent, 44},
        {{E::Vertex, E::Normal, E::TexCoord0}, 32, E::TexCoord0, 24},
        {{E::Vertex, E::Color1, E::TexCoord3}, 24, E::TexCoord3, 16},
        {{E::Tangent}, 12, E::Tangent, 0},
        {{}, 0, E::Vertex, 0},
    };
    for (const auto& c : cases) {
        // Streaming Bits() identifies the failing format, since several cases share the same
        // format.
        EXPECT_EQ(VertexSize(c.Format), c.Size) << c.Format.Bits();
        EXPECT_EQ(VertexElementOffset(c.Format, c.Element), c.Offset) << c.Format.Bits();
    }
}

TEST(VertexBuffer, AccessorsWriteTheirElementsBytes) {
    // This is the same 72-byte layout as the default format above, so three vertices occupy bytes
    // 0-215.
    TVertexBuffer vb({E::Vertex, E::Normal, E::TexCoord0, E::BiNormal, E::Tangent, E::ColorF0}, 3);
    ASSERT_EQ(vb.VertexSize(), 72u);
    vb.SetVertex(1, {1, 2, 3});
    vb.SetNormal(1, {0, 0, -1});
    vb.SetTexCoord(0, 1, {0.25f, 0.75f});
    vb.SetBiNormal(1, {0, 1, 0});
    vb.SetTangent(1, {1, 0, 0});
    vb.SetColorF(0, 1, {0.1f, 0.2f, 0.3f, 0.4f});

    // Vertex z is the third float, at 8; normal z is at 12 + 8 = 20; texture v is at TexCoord0's
    // 24 + 4 = 28.
    EXPECT_EQ(ReadAt<float>(vb, 1, 8), 3.0f);
    EXPECT_EQ(ReadAt<float>(vb, 1, 20), -1.0f);
    EXPECT_EQ(ReadAt<float>(vb, 1, 28), 0.75f);
    EXPECT_EQ(ReadAt<float>(vb, 1, 36), 1.0f);  // binormal y
    EXPECT_EQ(ReadAt<float>(vb, 1, 44), 1.0f);  // tangent x
    EXPECT_EQ(ReadAt<float>(vb, 1, 68), 0.4f);  // colour alpha, last in the vertex
    EXPECT_EQ(vb.Vertex(1), TPoint3D(1, 2, 3));
    EXPECT_EQ(vb.TexCoord(0, 1), TPointF(0.25f, 0.75f));
    EXPECT_EQ(vb.ColorF(0, 1), TAlphaColorF(0.1f, 0.2f, 0.3f, 0.4f));
    // Neighbouring vertices are untouched.
    for (std::int64_t v : {0, 2}) {
        // A new buffer starts zeroed, so zero bytes in vertices 0 and 2 show that every write for
        // vertex 1 stayed within bytes 72-143.
        for (std::size_t offset = 0; offset < vb.VertexSize(); ++offset) {
            ASSERT_EQ(vb.Buffer()[v * 72 + static_cast<std::int64_t>(offset)], 0) << v << " " << offset;
        }
    }
}

// 0x80FF0000 is ARGB, so red 0xFF becomes 1.0 at offset 16 and alpha 0x80 becomes 128/255 at
// offset 28. Color reads the floats back and rounds them to the same packed value.
TEST(VertexBuffer, ColourSlotsPreferFloatColoursAndFallBackToPackedOnes) {
    // Float colour present: four floats, the packed slot of the same number stays untouched.
    TVertexBuffer both({E::Vertex, E::Color0, E::ColorF0}, 1);
    both.SetColor(0, 0, 0x80FF0000u);
    EXPECT_EQ(ReadAt<std::uint32_t>(both, 0, 12), 0u);
    EXPECT_FLOAT_EQ(ReadAt<float>(both, 0, 16), 1.0f);
    EXPECT_FLOAT_EQ(ReadAt<float>(both, 0, 28), 128.0f / 255.0f);
    EXPECT_EQ(both.Color(0, 0), 0x80FF0000u);

    // Only the packed element: ARGB in 32 bits.
    TVertexBuffer packed({E::Vertex, E::Color0, E::Color2}, 1);
    // Color1 is absent, so Color2 follows Color0 at 16. The float colour (0, 1, 0, 1) packs as
    // alpha 0xFF, red 0, green 0xFF, blue 0, which is 0xFF00FF00.
    packed.SetColorF(2, 0, {0, 1, 0, 1});
    packed.SetColor(0, 0, 0x12345678u);
    EXPECT_EQ(ReadAt<std::uint32_t>(packed, 0, 12), 0x12345678u);
    EXPECT_EQ(ReadAt<std::uint32_t>(packed, 0, 16), 0xFF00FF00u);
    EXPECT_EQ(packed.ColorF(2, 0), TAlphaColorF(0, 1, 0, 1));

    // Slot 1 of a format with ColorF1 only.
    TVertexBuffer floats({E::ColorF1}, 1);
    // With only ColorF1 present, SetColor on slot 1 converts White to four ones.
    floats.SetColor(1, 0, TAlphaColors::White);
    EXPECT_EQ(floats.ColorF(1, 0), TAlphaColorF(1, 1, 1, 1));
}

TEST(VertexBuffer, AbsentElementsAreNeverWritten) {
    // TexCoord0 would sit where BiNormal is: writing it must not touch the binormal.
    TVertexBuffer vb({E::Vertex, E::Normal, E::BiNormal, E::Tangent, E::ColorF0}, 2);
    vb.SetBiNormal(1, {7, 8, 9});
    // Comparing whole byte vectors after the setters shows that calls for absent elements were
    // ignored rather than written anywhere.
    const auto before = Bytes(vb);

    // All four texture slots are absent here. Colour slot 0 is left out because ColorF0 exists, so
    // only slots 1-3 must be ignored.
    for (int slot = 0; slot < 4; ++slot) vb.SetTexCoord(slot, 1, {0.5f, 0.5f});
    for (int slot = 1; slot < 4; ++slot) vb.SetColor(slot, 1, TAlphaColors::Red);
    TVertexBuffer noColour({E::Vertex, E::TexCoord0}, 1);
    const auto noColourBefore = Bytes(noColour);
    // noColour has neither colour nor normal elements: 12 + 8 = 20 bytes per vertex.
    noColour.SetColorF(0, 0, {1, 1, 1, 1});
    noColour.SetNormal(0, {1, 1, 1});

    EXPECT_EQ(Bytes(vb), before);
    EXPECT_EQ(Bytes(noColour), noColourBefore);
    EXPECT_EQ(vb.BiNormal(1), TPoint3D(7, 8, 9));
    EXPECT_EQ(vb.TexCoord(0, 1), TPointF()); // absent elements read as zero
    // The packed colour of an absent slot reads as TAlphaColors::Null.
    EXPECT_EQ(noColour.Color(0, 0), TAlphaColors::Null);
}

TEST(VertexBuffer, VertexNumbersAndSlotsOutsideTheBufferRaise) {
    TVertexBuffer vb(AllElements(), 2);
    const auto before = Bytes(vb);
    // -1 and 2 sit just outside a two-vertex buffer. int64 max times a 160-byte vertex would not
    // fit in a byte offset, so the check has to work on the vertex number itself.
    for (std::int64_t i : {std::int64_t{-1}, std::int64_t{2}, std::numeric_limits<std::int64_t>::max()}) {
        SCOPED_TRACE(i);
        EXPECT_THROW(vb.Vertex(i), EArgumentOutOfRangeException);
        EXPECT_THROW(vb.SetVertex(i, {}), EArgumentOutOfRangeException);
        EXPECT_THROW(vb.SetNormal(i, {}), EArgumentOutOfRangeException);
        EXPECT_THROW(vb.Tangent(i), EArgumentOutOfRangeException);
        EXPECT_THROW(vb.SetBiNormal(i, {}), EArgumentOutOfRangeException);
        // Slot 3 is valid here, so only the vertex number can cause these throws.
        EXPECT_THROW(vb.SetTexCoord(3, i, {}), EArgumentOutOfRangeException);
        EXPECT_THROW(vb.SetColor(0, i, 0), EArgumentOutOfRangeException);
        EXPECT_THROW(vb.ColorF(3, i), EArgumentOutOfRangeException);
    }
    // Slots run 0-3, so 4 and -1 are rejected even for vertex 0.
    EXPECT_THROW(vb.SetTexCoord(4, 0, {}), EArgumentOutOfRangeException);
    EXPECT_THROW(vb.Color(-1, 0), EArgumentOutOfRangeException);
    // Even an element the format lacks checks the vertex number.
    TVertexBuffer bare({E::Vertex}, 1);
    EXPECT_THROW(bare.SetNormal(1, {}), EArgumentOutOfRangeException);
    // None of the rejected calls changed a byte of vb.
    EXPECT_EQ(Bytes(vb), before);
}

TEST(VertexBuffer, ResizingKeepsVerticesAndRejectsImpossibleLengths) {
    // Vertex plus Normal is 24 bytes per vertex, so five vertices take 120 bytes.
    TVertexBuffer vb({E::Vertex, E::Normal}, 2);
    vb.SetVertex(1, {1, 2, 3});
    vb.SetLength(5);
    EXPECT_EQ(vb.Length(), 5);
    EXPECT_EQ(vb.Size(), 5u * 24u);
    EXPECT_EQ(vb.Vertex(1), TPoint3D(1, 2, 3));
    // Vertices added by growing start at zero.
    EXPECT_EQ(vb.Vertex(4), TPoint3D());
    // Shrunk and grown again within the same storage: the vertices that come back are zero, not
    // what the storage last held; only SetLengthForOverwrite leaves them to the caller.
    vb.SetVertex(4, {7, 8, 9});
    vb.SetLength(2);
    vb.SetLength(5);
    EXPECT_EQ(vb.Vertex(4), TPoint3D());
    // Kept vertices survive SetLengthForOverwrite; only the added sixth vertex has contents the
    // caller must write.
    vb.SetLengthForOverwrite(6);
    EXPECT_EQ(vb.Length(), 6);
    EXPECT_EQ(vb.Size(), 6u * 24u);
    EXPECT_EQ(vb.Vertex(1), TPoint3D(1, 2, 3));
    // The buffer goes back to five vertices so the rejected resize below can be shown to keep this
    // length.
    vb.SetLength(5);

    // A negative length raises and keeps both length and contents.
    EXPECT_THROW(vb.SetLength(-1), EArgumentOutOfRangeException);
    EXPECT_EQ(vb.Length(), 5);
    EXPECT_EQ(vb.Vertex(1), TPoint3D(1, 2, 3));

    // 2^58 vertices of 64 bytes are 2^64 bytes, which wraps to none: the length must not be taken.
    TVertexBuffer wide({E::Vertex, E::Normal, E::BiNormal, E::Tangent, E::ColorF0}, 1);
    EXPECT_THROW(wide.SetLength(std::int64_t{1} << 58), EArgumentOutOfRangeException);
    // After the rejected resize the length is still 1 and vertex 5 is still out of range, so no
    // part of the huge length was taken.
    EXPECT_EQ(wide.Length(), 1);
    EXPECT_THROW(wide.SetVertex(5, {}), EArgumentOutOfRangeException);

    // copy starts with a different format; Assign replaces its format as well as its bytes.
    TVertexBuffer copy({E::Tangent});
    copy.Assign(vb);
    EXPECT_EQ(copy.Format(), vb.Format());
    EXPECT_EQ(Bytes(copy), Bytes(vb));
}

TEST(IndexBuffer, StoresSixteenOrThirtyTwoBitIndices) {
    // UInt16 stores 2 bytes per index and UInt32 stores 4, so three indices take 6 and 12 bytes.
    TIndexBuffer narrow(3, TIndexFormat::UInt16), wide(3, TIndexFormat::UInt32);
    EXPECT_EQ(narrow.IndexSize(), 2u);
    EXPECT_EQ(wide.IndexSize(), 4u);
    narrow.SetIndex(1, 0xBEEF);
    wide.SetIndex(1, 0xDEADBEEFu);
    EXPECT_EQ(narrow.Size(), 6u);
    EXPECT_EQ(wide.Size(), 12u);
    EXPECT_EQ(narrow.Index(1), 0xBEEFu);
    EXPECT_EQ(wide.Index(1), 0xDEADBEEFu);

    // Raw reads at index * IndexSize show the value stored in native byte order at that offset.
    std::uint16_t raw16;
    std::memcpy(&raw16, narrow.Buffer() + 2, 2);
    EXPECT_EQ(raw16, 0xBEEF);
    std::uint32_t raw32;
    std::memcpy(&raw32, wide.Buffer() + 4, 4);
    EXPECT_EQ(raw32, 0xDEADBEEFu);
    // A default index buffer uses 32-bit indices.
    EXPECT_EQ(TIndexBuffer().Format(), TIndexFormat::UInt32);
    EXPECT_EQ(TIndexBuffer(0, TIndexFormat::UInt16).Size(), 0u);

    // Indices that come back after shrinking are zero again.
    wide.SetIndex(2, 77);
    // Index 2, set to 77, is dropped by the shrink and reads 0 after growing back.
    wide.SetLength(1);
    wide.SetLength(3);
    EXPECT_EQ(wide.Index(2), 0u);
    // Index 1 was zeroed by SetLength(1) followed by SetLength(3), and SetLengthForOverwrite keeps
    // it. Four indices of 4 bytes make 16.
    wide.SetLengthForOverwrite(4);
    EXPECT_EQ(wide.Size(), 16u);
    EXPECT_EQ(wide.Index(1), 0u);
}

TEST(IndexBuffer, RejectsWhatItCannotHold) {
    TIndexBuffer narrow(2, TIndexFormat::UInt16);
    // 65535 is the largest 16-bit index and is accepted.
    narrow.SetIndex(0, 65535);
    // 65536 kept as 0 would silently point the triangle at the first vertex.
    EXPECT_THROW(narrow.SetIndex(0, 65536), EArgumentOutOfRangeException);
    // The rejected write left the old value in place.
    EXPECT_EQ(narrow.Index(0), 65535u);
    // Index 2 is one past a length of 2, and -1 is negative.
    EXPECT_THROW(narrow.SetIndex(2, 1), EArgumentOutOfRangeException);
    EXPECT_THROW(narrow.Index(-1), EArgumentOutOfRangeException);
    EXPECT_EQ(narrow.Length(), 2);
    TIndexBuffer wide(1, TIndexFormat::UInt32);
    EXPECT_THROW(wide.SetLength(std::int64_t{1} << 62), EArgumentOutOfRangeException); // 2^64 bytes wrap to 0
    // The rejected length leaves the buffer at length 1.
    EXPECT_EQ(wide.Length(), 1);

    // A default UInt32 buffer takes the 16-bit format from Assign, not just the indices.
    TIndexBuffer copy;
    copy.Assign(narrow);
    EXPECT_EQ(copy.Format(), TIndexFormat::UInt16);
    EXPECT_EQ(copy.Index(0), 65535u);
}

} // namespace
