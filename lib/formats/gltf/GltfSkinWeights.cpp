#include "formats/gltf/GltfSkinWeights.hpp"

#include "defs/SkeletonDefs.hpp"
#include "platform/core/Memory.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace velodra {

namespace {

// Vertices are read a block at a time, into arrays that stay in the cache.
constexpr std::size_t BlockVertices = 1024;

// True when all four weights are above zero.
inline bool AllFourWeighted(const float* AWeights) {
#if defined(__SSE2__)
    return _mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(AWeights), _mm_setzero_ps())) == 0xF;
#else
    return (AWeights[0] > 0.0f) & (AWeights[1] > 0.0f) & (AWeights[2] > 0.0f) & (AWeights[3] > 0.0f);
#endif
}

// True when all four weights are above zero and the four joints differ.
inline bool FourDistinctWeighted(const std::uint16_t* AJoints, const float* AWeights) {
#if defined(__SSE2__)
    // The joints compared with themselves turned by one and by two places, which pairs every
    // slot with every other.
    if (!AllFourWeighted(AWeights)) return false;
    const __m128i joints = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(AJoints));
    const __m128i same = _mm_or_si128(_mm_cmpeq_epi16(joints, _mm_shufflelo_epi16(joints, _MM_SHUFFLE(0, 3, 2, 1))),
                                      _mm_cmpeq_epi16(joints, _mm_shufflelo_epi16(joints, _MM_SHUFFLE(1, 0, 3, 2))));
    return (_mm_movemask_epi8(same) & 0xFF) == 0;
#else
    const std::uint16_t* j = AJoints;
    return AllFourWeighted(AWeights) & (j[0] != j[1]) & (j[0] != j[2]) & (j[0] != j[3]) & (j[1] != j[2]) & (j[1] != j[3]) &
           (j[2] != j[3]);
#endif
}

// Where a joint's next vertex number and weight go.
struct TCursor {
    std::int32_t* Index;
    float* Weight;
};

// The weights of vertex AVertex, whose ASlots slots are given, written to its joints' cursors:
// slots naming the same joint add up, zero weights drop out. ASlots is known when compiled, so
// that the loops unroll.
template <std::size_t ASlots>
void WriteVertexWeights(const std::uint16_t* AJoints, const float* AWeights, std::int32_t AVertex, TCursor* ACursors) {
    for (std::size_t k = 0; k < ASlots; ++k) {
        if (AWeights[k] <= 0.0f) continue;
        bool earlier = false;
        float weight = AWeights[k];
        for (std::size_t e = 0; e < k; ++e) earlier = earlier || (AJoints[e] == AJoints[k] && AWeights[e] > 0.0f);
        if (earlier) continue;
        for (std::size_t e = k + 1; e < ASlots; ++e)
            if (AJoints[e] == AJoints[k] && AWeights[e] > 0.0f) weight += AWeights[e];
        TCursor& at = ACursors[AJoints[k]];
        *at.Index++ = AVertex;
        *at.Weight++ = weight;
    }
}

std::uint64_t FourJoints(const std::uint16_t* AJoints) {
    std::uint64_t joints;
    std::memcpy(&joints, AJoints, sizeof(joints));
    return joints;
}

// ACount vertices, numbered from AFirstVertex on, each giving its four slots' weights to the four
// joints of ACursors, slot by slot.
void WriteRun(const float* AWeights, std::size_t ACount, std::int32_t AFirstVertex, TCursor* ACursors) {
    std::size_t r = 0;
#if defined(__SSE2__)
    // Four vertices at a time: their weights turned from one row per vertex into one per joint.
    __m128i vertices = _mm_add_epi32(_mm_set1_epi32(AFirstVertex), _mm_setr_epi32(0, 1, 2, 3));
    for (; r + 4 <= ACount; r += 4) {
        __m128 slots[4];
        for (std::size_t k = 0; k < 4; ++k) slots[k] = _mm_loadu_ps(AWeights + 4 * (r + k));
        _MM_TRANSPOSE4_PS(slots[0], slots[1], slots[2], slots[3]);
        for (std::size_t k = 0; k < 4; ++k) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ACursors[k].Index), vertices);
            _mm_storeu_ps(ACursors[k].Weight, slots[k]);
            ACursors[k].Index += 4;
            ACursors[k].Weight += 4;
        }
        vertices = _mm_add_epi32(vertices, _mm_set1_epi32(4));
    }
#endif
    for (; r < ACount; ++r) {
        for (std::size_t k = 0; k < 4; ++k) {
            *ACursors[k].Index++ = AFirstVertex + static_cast<std::int32_t>(r);
            *ACursors[k].Weight++ = AWeights[4 * r + k];
        }
    }
}

// The weights of ACount vertices of four slots each, numbered from AFirstVertex on. Neighbouring
// vertices often name the same four joints (a limb, a row of a grid): a run of them that weigh
// each is written through four cursors of its own, four vertices at a time, instead of going
// through the cursors in memory at every weight.
void WriteFourSlotWeights(const std::uint16_t* AJoints, const float* AWeights, std::size_t ACount, std::int32_t AFirstVertex,
                          TCursor* ACursors) {
    std::size_t v = 0;
    while (v < ACount) {
        const std::uint16_t* joints = AJoints + 4 * v;
        if (!FourDistinctWeighted(joints, AWeights + 4 * v)) {
            WriteVertexWeights<4>(joints, AWeights + 4 * v, AFirstVertex + static_cast<std::int32_t>(v), ACursors);
            ++v;
            continue;
        }
        const std::uint64_t runJoints = FourJoints(joints);
        std::size_t end = v + 1;
        while (end < ACount && FourJoints(AJoints + 4 * end) == runJoints && AllFourWeighted(AWeights + 4 * end)) ++end;
        TCursor run[4] = {ACursors[joints[0]], ACursors[joints[1]], ACursors[joints[2]], ACursors[joints[3]]};
        WriteRun(AWeights + 4 * v, end - v, AFirstVertex + static_cast<std::int32_t>(v), run);
        for (std::size_t k = 0; k < 4; ++k) ACursors[joints[k]] = run[k];
        v = end;
    }
}

// AList at ASize elements, the new ones left for the caller to write; its storage grows
// geometrically (for skins of many primitives).
template <typename TList>
void GrowTo(TList& AList, std::size_t ASize) {
    if (ASize > AList.capacity()) ReserveLarge(AList, std::max(ASize, 2 * AList.capacity()));
    AList.resize(ASize);
}

} // namespace

TGltfSkinWeights::TGltfSkinWeights(const TGltfInfluenceReader& AReader, std::vector<TJointRefDef*> AReferences,
                                   std::int32_t AFirstVertex, std::size_t ASplit)
    : FReader(AReader), FReferences(std::move(AReferences)), FFirstVertex(AFirstVertex) {
    const std::size_t split = std::min(ASplit, AReader.Vertices());
    FParts[0].Vertices = split;
    FParts[1].First = split;
    FParts[1].Vertices = AReader.Vertices() - split;
    for (TPart& part : FParts) {
        part.Slots.assign(FReferences.size(), 0);
        part.Start.assign(FReferences.size(), 0);
        part.Written.assign(FReferences.size(), 0);
    }
}

void TGltfSkinWeights::Count(int APart) {
    TPart& part = FParts[static_cast<std::size_t>(APart)];
    FReader.CountJointSlots(part.First, part.Vertices, part.Slots);
}

void TGltfSkinWeights::Allocate() {
    for (std::size_t j = 0; j < FReferences.size(); ++j) {
        TJointRefDef& reference = *FReferences[j];
        const std::size_t had = reference.Indices.size();
        FParts[0].Start[j] = had;
        FParts[1].Start[j] = had + FParts[0].Slots[j];
        const std::size_t room = FParts[1].Start[j] + FParts[1].Slots[j];
        GrowTo(reference.Indices, room);
        GrowTo(reference.Weights, room);
    }
}

void TGltfSkinWeights::Write(int APart) {
    TPart& part = FParts[static_cast<std::size_t>(APart)];
    switch (FReader.Slots()) {
    case 4: return WriteOf<4>(part);
    case 8: return WriteOf<8>(part);
    case 12: return WriteOf<12>(part);
    default: return WriteOf<16>(part);
    }
}

// Each joint's next index and weight are written through cursors of the part's own: the part's
// slots counted for the joint bound how far they move. (Held in a plain array: the compiler must
// assume that a store through one pointer may change any other pointer in memory, and would fetch
// a vector's storage again after every store.)
template <std::size_t ASlots>
void TGltfSkinWeights::WriteOf(TPart& APart) {
    std::vector<TCursor> cursors(FReferences.size());
    for (std::size_t j = 0; j < FReferences.size(); ++j)
        cursors[j] = {FReferences[j]->Indices.data() + APart.Start[j], FReferences[j]->Weights.data() + APart.Start[j]};
    TCursor* const cursor = cursors.data();
    std::vector<std::uint16_t> blockJoints(BlockVertices * ASlots);
    std::vector<float> blockWeights(BlockVertices * ASlots);
    for (std::size_t first = APart.First; first < APart.First + APart.Vertices; first += BlockVertices) {
        const std::size_t count = std::min(BlockVertices, APart.First + APart.Vertices - first);
        FReader.Read(first, count, blockJoints.data(), blockWeights.data());
        const auto firstVertex = static_cast<std::int32_t>(FFirstVertex + static_cast<std::int64_t>(first));
        if constexpr (ASlots == 4) {
            WriteFourSlotWeights(blockJoints.data(), blockWeights.data(), count, firstVertex, cursor);
        } else {
            for (std::size_t v = 0; v < count; ++v)
                WriteVertexWeights<ASlots>(&blockJoints[v * ASlots], &blockWeights[v * ASlots], firstVertex + static_cast<std::int32_t>(v),
                                           cursor);
        }
    }
    for (std::size_t j = 0; j < FReferences.size(); ++j)
        APart.Written[j] = static_cast<std::size_t>(cursors[j].Index - (FReferences[j]->Indices.data() + APart.Start[j]));
}

void TGltfSkinWeights::Finish() {
    const TPart& first = FParts[0];
    const TPart& second = FParts[1];
    for (std::size_t j = 0; j < FReferences.size(); ++j) {
        TJointRefDef& reference = *FReferences[j];
        const std::size_t end = first.Start[j] + first.Written[j];
        const std::size_t moved = second.Written[j];
        if (end < second.Start[j] && moved > 0) {
            std::memmove(reference.Indices.data() + end, reference.Indices.data() + second.Start[j], moved * sizeof(std::int32_t));
            std::memmove(reference.Weights.data() + end, reference.Weights.data() + second.Start[j], moved * sizeof(float));
        }
        reference.Indices.resize(end + moved);
        reference.Weights.resize(end + moved);
    }
}

} // namespace velodra
