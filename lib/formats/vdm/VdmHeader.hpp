#pragma once
// The fixed 32-byte header in front of every model package file.
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>

namespace velodra {

enum class TVDMFormat : std::uint32_t { BSON = 0, JSON = 1 };

// Bits of the header's options byte.
namespace VDMOption {
constexpr std::uint8_t Zipped = 0x02;
constexpr std::uint8_t Beautified = 0x04;
constexpr std::uint8_t FastestCompression = 0x08;
constexpr std::uint8_t BestCompression = 0x10;
} // namespace VDMOption

struct TVDMHeader {
    static constexpr std::size_t Size = 32;
    static constexpr std::uint32_t CurrentVersion = 4;
    // "Velodra3D " with its trailing blank.
    static constexpr std::array<char, 10> Magic = {'V', 'e', 'l', 'o', 'd', 'r', 'a', '3', 'D', ' '};

    std::array<char, 10> FileMagic = Magic;
    std::uint32_t Version = CurrentVersion;
    // Local date and time of writing, in days since 1899-12-30.
    double Timestamp = 0;
    // A file may carry any value here; the readers reject what they do not know.
    std::uint32_t Format = static_cast<std::uint32_t>(TVDMFormat::JSON);
    std::uint8_t Options = VDMOption::Beautified;

    bool Zipped() const { return (Options & VDMOption::Zipped) != 0; }
    bool Beautified() const { return (Options & VDMOption::Beautified) != 0; }
    // zlib level the option bits choose: fastest (1) wins over best (9); neither gives the default.
    int CompressionLevel() const;

    std::array<std::uint8_t, Size> ToBytes() const;
    static TVDMHeader FromBytes(const std::array<std::uint8_t, Size>& ABytes);

    void Write(std::ostream& AStream) const;
    // Reads 32 bytes; raises when the stream ends before them. The magic is kept, not checked.
    static TVDMHeader Read(std::istream& AStream);
};

} // namespace velodra
