// Decoding BMP and TGA files through the bitmap's codecs, beside stb_image decoding the same bytes
// into its own buffer: what the bitmap adds on top of the decoder (checks, conversion to BGRA,
// handing the pixels over) is the ratio between the two.
#include "platform/image/Bitmap.hpp"

#include <benchmark/benchmark.h>

#include <span>
#include <sstream>
#include <string>

#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

using namespace velodra;

namespace {

constexpr int Side = 4096; // 64 MiB of decoded pixels

// A translucent gradient, so that the files keep their alpha channel.
std::string MakeFile(const char* AExtension) {
    TBitmap bitmap(Side, Side);
    TBitmapData data = bitmap.Map(TMapAccess::Write);
    for (int y = 0; y < Side; ++y) {
        std::uint8_t* row = data.Scanline(y);
        for (int x = 0; x < Side; ++x) {
            row[4 * x] = static_cast<std::uint8_t>(x);
            row[4 * x + 1] = static_cast<std::uint8_t>(y);
            row[4 * x + 2] = static_cast<std::uint8_t>(x ^ y);
            row[4 * x + 3] = static_cast<std::uint8_t>(128 + (x & 127));
        }
    }
    data.Unmap();
    std::ostringstream out;
    bitmap.SaveToStream(out, AExtension);
    return std::move(out).str();
}

const std::string& File(const char* AExtension) {
    static const std::string bmp = MakeFile(".bmp");
    static const std::string tga = MakeFile(".tga");
    return std::string(AExtension) == ".bmp" ? bmp : tga;
}

std::span<const std::uint8_t> Bytes(const std::string& AFile) {
    return {reinterpret_cast<const std::uint8_t*>(AFile.data()), AFile.size()};
}

void EngineDecode(benchmark::State& AState, const char* AExtension) {
    const std::string& file = File(AExtension);
    for (auto _ : AState) {
        TBitmap bitmap;
        bitmap.LoadFromMemory(Bytes(file), AExtension);
        benchmark::DoNotOptimize(bitmap.Bytes().data());
    }
    AState.SetItemsProcessed(static_cast<std::int64_t>(AState.iterations()) * Side * Side);
}

void PeerStbDecode(benchmark::State& AState, const char* AExtension) {
    const std::string& file = File(AExtension);
    for (auto _ : AState) {
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(Bytes(file).data(), static_cast<int>(file.size()), &width, &height,
                                                &channels, 4);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    AState.SetItemsProcessed(static_cast<std::int64_t>(AState.iterations()) * Side * Side);
}

void BM_DecodeBmp(benchmark::State& s) { EngineDecode(s, ".bmp"); }
void BM_Peer_StbBmp(benchmark::State& s) { PeerStbDecode(s, ".bmp"); }
void BM_DecodeTga(benchmark::State& s) { EngineDecode(s, ".tga"); }
void BM_Peer_StbTga(benchmark::State& s) { PeerStbDecode(s, ".tga"); }

} // namespace

BENCHMARK(BM_DecodeBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_StbBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTga)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Peer_StbTga)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
