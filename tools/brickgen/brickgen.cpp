// brickgen: paints the demonstration's brick-wall texture and writes it as a JPEG.
//
//   brickgen <output.jpg> [size] [seed]
//
// Eight staggered courses of four bricks, light mortar joints, a colour per brick picked from a small
// palette and shifted a little, grain from tiling value noise and darkened brick edges. The image
// tiles seamlessly and depends only on size and seed, so the checked-in asset can be regenerated.
#include "platform/image/Bitmap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

using namespace velodra;

namespace {

constexpr int kCourses = 8;          // rows of bricks
constexpr int kBricksPerCourse = 4;  // bricks in a row
constexpr int kNoiseOctaves = 4;

// splitmix64 finaliser: a well-mixed hash of the seed and up to three integers.
std::uint64_t Hash(std::uint64_t ASeed, std::int64_t A, std::int64_t B = 0, std::int64_t C = 0) {
    std::uint64_t z = ASeed * 0x9E3779B97F4A7C15ull;
    for (std::int64_t v : {A, B, C}) {
        z += static_cast<std::uint64_t>(v) + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
    }
    return z;
}

// Uniform in [0, 1).
double Unit(std::uint64_t AHash) { return static_cast<double>(AHash >> 11) / 9007199254740992.0; }

double SmoothStep(double T) { return T * T * (3.0 - 2.0 * T); }

// Value noise on a lattice of APeriod x APeriod cells that wraps around, so the image tiles.
double TilingNoise(std::uint64_t ASeed, double AX, double AY, int APeriod) {
    const double cellX = std::floor(AX), cellY = std::floor(AY);
    const double fx = SmoothStep(AX - cellX), fy = SmoothStep(AY - cellY);
    auto lattice = [&](double ACellX, double ACellY) {
        const auto i = static_cast<std::int64_t>(ACellX) % APeriod, j = static_cast<std::int64_t>(ACellY) % APeriod;
        return Unit(Hash(ASeed, (i + APeriod) % APeriod, (j + APeriod) % APeriod, APeriod));
    };
    const double top = lattice(cellX, cellY) * (1 - fx) + lattice(cellX + 1, cellY) * fx;
    const double bottom = lattice(cellX, cellY + 1) * (1 - fx) + lattice(cellX + 1, cellY + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

// Several octaves of tiling noise over the whole image (u, v in [0, 1)); result about [0, 1].
double Grain(std::uint64_t ASeed, double AU, double AV, int ABasePeriod) {
    double sum = 0.0, weight = 1.0, total = 0.0;
    for (int octave = 0, period = ABasePeriod; octave < kNoiseOctaves; ++octave, period *= 2, weight *= 0.5) {
        sum += weight * TilingNoise(ASeed + static_cast<std::uint64_t>(octave), AU * period, AV * period, period);
        total += weight;
    }
    return sum / total;
}

struct TRgb {
    double R, G, B;
};

constexpr TRgb kBrickPalette[] = {
    {152, 58, 40}, {168, 72, 50}, {136, 50, 38}, {178, 88, 62}, {122, 46, 36}, {160, 64, 44},
};
constexpr TRgb kMortar = {176, 170, 158};

TAlphaColor ToColor(const TRgb& C) {
    auto channel = [](double V) { return static_cast<TAlphaColor>(std::lround(std::clamp(V, 0.0, 255.0))); };
    return 0xFF000000u | channel(C.R) << 16 | channel(C.G) << 8 | channel(C.B);
}

TRgb Scaled(const TRgb& C, double AFactor) { return {C.R * AFactor, C.G * AFactor, C.B * AFactor}; }

TRgb BrickColor(std::uint64_t ASeed, int ACourse, int ABrick) {
    const std::uint64_t h = Hash(ASeed, 1000 + ACourse, ABrick);
    const TRgb& base = kBrickPalette[h % std::size(kBrickPalette)];
    const double shade = 0.88 + 0.24 * Unit(Hash(h, 1)), warmth = (Unit(Hash(h, 2)) - 0.5) * 16.0;
    return {base.R * shade + warmth, base.G * shade, base.B * shade - warmth * 0.5};
}

void PaintWall(TBitmap& ABitmap, std::uint64_t ASeed) {
    const int size = ABitmap.Width();
    const int brickWidth = size / kBricksPerCourse, brickHeight = size / kCourses;
    const int mortar = std::max(2, size / 80);
    ABitmap.BeginUpdate();
    for (int y = 0; y < size; ++y) {
        const int course = y / brickHeight, localY = y % brickHeight;
        // Every other course is shifted by half a brick.
        const int shift = course % 2 ? brickWidth / 2 : 0;
        for (int x = 0; x < size; ++x) {
            const int shiftedX = (x + shift) % size;
            const int brick = shiftedX / brickWidth, localX = shiftedX % brickWidth;
            const double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
            const double grain = Grain(ASeed, u, v, 16), fine = Grain(ASeed + 77, u, v, 64);
            TRgb color;
            if (localX < mortar || localY < mortar) {
                color = Scaled(kMortar, 0.82 + 0.3 * fine);
            } else {
                color = Scaled(BrickColor(ASeed, course, brick), 0.74 + 0.34 * grain + 0.16 * fine);
                // Worn, darker edges next to the joints.
                const int edge = std::min({localX - mortar, localY - mortar, brickWidth - 1 - localX, brickHeight - 1 - localY});
                if (edge < 3) color = Scaled(color, 0.78 + 0.07 * edge);
                // Sparse dark pits.
                if (Unit(Hash(ASeed, 5000 + x, y)) < 0.004) color = Scaled(color, 0.6);
            }
            ABitmap.SetPixel(x, y, ToColor(color));
        }
    }
    ABitmap.EndUpdate();
}

int ParseInt(const char* AText, const char* AName) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(AText, &used);
        if (used == std::string(AText).size()) return value;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument(std::string(AName) + " must be an integer: " + AText);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: brickgen <output.jpg> [size] [seed]\n");
        return 2;
    }
    try {
        const std::string output = argv[1];
        const int size = argc > 2 ? ParseInt(argv[2], "size") : 512;
        const int seed = argc > 3 ? ParseInt(argv[3], "seed") : 1;
        if (size < 64 || size > 4096 || size % kCourses != 0) {
            std::fprintf(stderr, "brickgen: size must be a multiple of %d between 64 and 4096\n", kCourses);
            return 2;
        }
        TBitmap wall(size, size);
        PaintWall(wall, static_cast<std::uint64_t>(seed));
        wall.SaveToFile(output, TBitmapSaveParams{90});
        std::printf("brickgen: wrote %s (%d x %d, seed %d)\n", output.c_str(), size, size, seed);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "brickgen: %s\n", error.what());
        return 1;
    }
}
