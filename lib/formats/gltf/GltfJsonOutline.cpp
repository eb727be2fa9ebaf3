/*
 * Walks the glTF JSON once with rapidjson's SAX reader in iterative mode, so no tree is built and
 * nesting is limited only by this handler's own counter. TOutlinePass tracks nesting with FDepth
 * and FObjectAt. A key at depth 1 names a root member, and an array opened under it enters a
 * section. Each value at depth 2 is an item, and keys and leaves at depth 3 are that item's
 * members. Numbers of buffers, buffer views and images are copied into the outline as the reader
 * will read them, while those of accessors are only checked. OutlineGltfJson then raises, in this
 * order, for nesting too deep, for invalid JSON, and for the first bad member.
 */
#include "formats/gltf/GltfJsonOutline.hpp"

#include "platform/core/Format.hpp"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace velodra {

namespace {

// The handler's view of one leaf value: integers carry sign and magnitude, while strings and
// doubles set only flags. Null and bool leave every field false, so they fail as counts or
// lengths.
struct TJsonNumber {
    bool IsInteger = false;
    bool Negative = false;
    std::uint64_t Magnitude = 0;
    bool IsString = false;
    // Written with a fraction or exponent, whole and not negative (the reader takes some such).
    bool WholeDouble = false;
};

// The bytes of a "data:...;base64," URI, from the length of its text (padding excluded).
std::optional<std::uint64_t> Base64DataBytes(std::string_view AUri) {
    if (!AUri.starts_with("data:")) return std::nullopt;
    const std::size_t marker = AUri.find(";base64,");
    if (marker == std::string_view::npos) return std::nullopt;
    // Skips the 8 characters of ";base64,". Only the first such marker in the URI counts.
    std::string_view data = AUri.substr(marker + 8);
    while (!data.empty() && data.back() == '=') data.remove_suffix(1);
    // Every 4 characters give 3 bytes, and a remainder of r characters gives r - 1 more. "QUI="
    // strips to 3 characters, so 0 * 3 + 2 = 2 bytes; "AAAA" gives 3.
    return data.size() / 4 * 3 + (data.size() % 4 == 0 ? 0 : data.size() % 4 - 1);
}

// The members of each part that hold counts, component types, offsets or lengths.
constexpr std::array<std::string_view, 3> AccessorMembers = {"count", "byteOffset", "componentType"};
// byteStride is only checked here; Assign records just buffer, byteOffset and byteLength of a
// view.
constexpr std::array<std::string_view, 3> ViewMembers = {"byteOffset", "byteLength", "byteStride"};

// Receives the reader's events in document order; every handler returns true except Open past the
// depth limit, which stops the parse.
class TOutlinePass : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TOutlinePass> {
public:
    explicit TOutlinePass(const rapidjson::MemoryStream& AStream) : FStream(AStream) {}

    TGltfJsonOutline Outline;
    bool TooDeep = false;
    // The first count, offset or length that is not an integer of zero or more.
    std::string BadMember;

    bool StartObject() { return Open(true); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(false); }
    bool EndArray(rapidjson::SizeType) { return Close(); }
    bool Key(const char* AText, rapidjson::SizeType ALength, bool) {
        const std::string_view key(AText, ALength);
        // A key at depth 1 inside a root object names the root member whose value comes next. At
        // depth 3 inside a section it names the current item's member. Every "uri" key of an
        // object buffer item is counted, duplicates included.
        if (FDepth == 1 && FObjectAt[0]) {
            FRootKey = key;
        } else if (FDepth == 3 && FSection != TSection::None) {
            FItemKey = key;
            if (FSection == TSection::Buffers && FItemOpen && key == "uri") ++Outline.Buffers.back().UriMembers;
        }
        return true;
    }
    bool Null() { return Leaf({}); }
    bool Bool(bool) { return Leaf({}); }
    bool String(const char* AText, rapidjson::SizeType ALength, bool) {
        // Only the first "uri" of a buffer is recorded, matching the member the reader reads.
        if (FDepth == 3 && FSection == TSection::Buffers && FItemOpen && FItemKey == "uri" &&
            Outline.Buffers.back().UriMembers == 1) {
            Outline.Buffers.back().UriNamesData = ALength > 0;
            Outline.Buffers.back().DataUriBytes = Base64DataBytes(std::string_view(AText, ALength));
        }
        return Leaf({.IsString = true});
    }
    // 3.0 and 1e2 pass as whole; -2.0 and 2.5 do not.
    bool Double(double AValue) { return Leaf({.WholeDouble = AValue >= 0 && AValue == std::floor(AValue)}); }
    bool Int(int AValue) { return Int64(AValue); }
    bool Uint(unsigned AValue) { return Uint64(AValue); }
    // Negative numbers only: the reader hands every other integer to Uint or Uint64.
    bool Int64(std::int64_t AValue) { return Leaf({true, AValue < 0, static_cast<std::uint64_t>(AValue)}); }
    bool Uint64(std::uint64_t AValue) { return Leaf({true, false, AValue}); }

private:
    enum class TSection : std::uint8_t { None, Buffers, Views, Images, Accessors };

    bool Open(bool AObject) {
        // FDepth counts the open containers. Returning false at the limit makes the reader stop
        // with a termination error, so TooDeep is what tells OutlineGltfJson the real cause.
        if (FDepth >= MaxGltfJsonDepth) {
            TooDeep = true;
            return false;
        }
        // Only an array directly under a root key opens a section; an object or a scalar there
        // does not.
        if (FDepth == 1 && FObjectAt[0] && !AObject) EnterSection();
        // Each container at depth 2 is one item, but only object items have their members read
        // (FItemOpen).
        if (FDepth == 2 && FSection != TSection::None) NewItem(AObject);
        FObjectAt[FDepth++] = AObject;
        return true;
    }
    bool Close() {
        --FDepth;
        // Back at depth 1 a root member's value has ended, so the section and its item count
        // reset. A later duplicate of the same root key leaves the section at None, because
        // EnterSection has already marked that key seen.
        if (FDepth == 1) {
            FSection = TSection::None;
            FItems = 0;
        }
        return true;
    }
    bool Leaf(const TJsonNumber& ANumber) {
        // A scalar item still gets a record with no members, which keeps indices aligned with the
        // reader's arrays. For example, "bufferViews": [5, {...}] yields two views, and the object
        // is view 1.
        if (FDepth == 2 && FSection != TSection::None) NewItem(false);
        // Only leaves directly under an object item count; values nested deeper, such as the
        // elements of a "min" array, are ignored.
        if (FDepth == 3 && FSection != TSection::None && FItemOpen) {
            CheckWholeNumber(ANumber);
            Assign(ANumber);
        }
        return true;
    }
    void CheckWholeNumber(const TJsonNumber& A) {
        // Only the first bad member is kept. Non-negative integers and whole doubles always pass.
        if (!BadMember.empty() || (A.IsInteger && !A.Negative) || A.WholeDouble) return;
        const auto named = [&](const auto& AMembers) {
            return std::find(AMembers.begin(), AMembers.end(), FItemKey) != AMembers.end();
        };
        const char* part = nullptr;
        std::size_t index = 0;
        switch (FSection) {
        case TSection::Accessors:
            // Accessors are not stored in the outline, so their index comes from the item count.
            if (named(AccessorMembers)) part = "accessor", index = FItems - 1;
            break;
        case TSection::Views:
            if (named(ViewMembers)) part = "buffer view", index = Outline.Views.size() - 1;
            break;
        case TSection::Buffers:
            if (FItemKey == "byteLength") part = "buffer", index = Outline.Buffers.size() - 1;
            break;
        default: break;
        }
        if (!part) return;
        // Negative integers keep their two's complement in the magnitude.
        const std::string value = A.IsInteger ? Format(" (%d)", static_cast<std::int64_t>(A.Magnitude)) : A.IsString ? " (a string)" : "";
        // For example, accessor 2 holding "count": -1 gives: accessor 2: "count" is not an integer
        // of zero or more (-1).
        BadMember = Format("%s %d: \"%s\" is not an integer of zero or more%s", part, index, FItemKey, value);
    }
    void EnterSection() {
        // The reader reads the first member of a name.
        auto enter = [&](bool& ASeen, TSection ASection) {
            // With duplicate root keys, only the first occurrence enters its section.
            if (!ASeen) FSection = ASection;
            ASeen = true;
        };
        if (FRootKey == "buffers") enter(FSeenBuffers, TSection::Buffers);
        else if (FRootKey == "bufferViews") enter(FSeenViews, TSection::Views);
        else if (FRootKey == "images") enter(FSeenImages, TSection::Images);
        else if (FRootKey == "accessors") enter(FSeenAccessors, TSection::Accessors);
    }
    void NewItem(bool AObject) {
        switch (FSection) {
        case TSection::Buffers: Outline.Buffers.emplace_back(); break;
        case TSection::Views: Outline.Views.emplace_back(); break;
        case TSection::Images: Outline.ImageViews.emplace_back(); break;
        case TSection::Accessors:
        case TSection::None: break;
        }
        // Accessors are only counted here; the other sections also append a record.
        ++FItems;
        FItemOpen = AObject;
        FItemKey = {};
        // Clearing FAssigned restarts the first-of-duplicates tracking for each item.
        FAssigned = {};
    }
    static std::optional<std::uint64_t> Unsigned(const TJsonNumber& A) {
        return A.IsInteger && !A.Negative ? std::optional<std::uint64_t>(A.Magnitude) : std::nullopt;
    }
    // The reader keeps the low 32 bits of any integer it reads as an int.
    static std::optional<int> AsInt(const TJsonNumber& A) {
        // For example, 4294967297 becomes 1, and -1 (all bits set) stays -1.
        return A.IsInteger ? std::optional<int>(static_cast<int>(static_cast<std::uint32_t>(A.Magnitude)))
                           : std::nullopt;
    }
    void Assign(const TJsonNumber& A) {
        // Each member has one bit. The first occurrence wins even when its value is unusable: the
        // target takes nullopt and any later duplicates are ignored.
        auto once = [&](int ABit, auto& ATarget, auto AValue) {
            if (FAssigned & (1 << ABit)) return false;
            FAssigned |= 1 << ABit;
            ATarget = AValue;
            return true;
        };
        switch (FSection) {
        case TSection::Buffers:
            // FStream.Tell() when this handler runs is where the number's text ended. It is
            // recorded only for a first byteLength that is an unsigned integer.
            if (FItemKey == "byteLength" && once(0, Outline.Buffers.back().Length, Unsigned(A)) && Unsigned(A))
                Outline.Buffers.back().LengthEnd = FStream.Tell();
            break;
        case TSection::Views:
            if (FItemKey == "buffer") once(0, Outline.Views.back().Buffer, AsInt(A));
            else if (FItemKey == "byteOffset") once(1, Outline.Views.back().Offset, Unsigned(A));
            else if (FItemKey == "byteLength") once(2, Outline.Views.back().Length, Unsigned(A));
            break;
        case TSection::Images:
            if (FItemKey == "bufferView") once(0, Outline.ImageViews.back(), AsInt(A));
            break;
        case TSection::Accessors:
        case TSection::None: break;
        }
    }

    // Held by reference, so the stream must outlive the pass.
    const rapidjson::MemoryStream& FStream;
    unsigned FDepth = 0;
    // Records whether the container at each depth is an object; index 0 is the document's root
    // value.
    std::array<bool, MaxGltfJsonDepth + 1> FObjectAt{};
    std::string FRootKey;
    std::string FItemKey;
    TSection FSection = TSection::None;
    bool FItemOpen = false;
    int FAssigned = 0;
    bool FSeenBuffers = false;
    bool FSeenViews = false;
    bool FSeenImages = false;
    bool FSeenAccessors = false;
    // Items of the current section so far.
    std::size_t FItems = 0;
};

} // namespace

TGltfJsonOutline OutlineGltfJson(std::span<const std::uint8_t> AJson, const TGltfSource& ASource) {
    rapidjson::MemoryStream stream(reinterpret_cast<const char*>(AJson.data()), AJson.size());
    TOutlinePass pass(stream);
    rapidjson::Reader reader;
    // Iterative parsing avoids recursion in the reader, so the only depth limit is the one in
    // Open.
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseIterativeFlag>(stream, pass);
    // This is checked before the parse result, because the handler's abort also shows up as a
    // parse error.
    if (pass.TooDeep) FailGltf(ASource, Format("the JSON nests deeper than %d levels", MaxGltfJsonDepth));
    if (result.IsError())
        FailGltf(ASource, Format("the JSON is not valid: %s (at byte %d)", rapidjson::GetParseError_En(result.Code()),
                                 result.Offset()));
    // A bad member is reported only when the JSON is both valid and within the depth limit.
    if (!pass.BadMember.empty()) FailGltf(ASource, pass.BadMember);
    return std::move(pass.Outline);
}

} // namespace velodra
