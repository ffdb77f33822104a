#pragma once
// ".vol" solid-texture files written by tests: the fields of the 4096-byte header the loader
// reads, then the texel bytes.

#include <array>
#include <cstdint>
#include <string>

struct VolHeader {
    std::string magic = "VOLU";
    int32_t version = 4;
    int32_t size = 2;
    int32_t channels = 3;
    int32_t bytesPerChannel = 1;
};

inline std::string volumeFileBytes(const VolHeader& header, const std::string& texels)
{
    auto putInt = [](std::string& bytes, size_t offset, int32_t value) {
        for (int k = 0; k < 4; ++k)
            bytes[offset + k] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * k)) & 0xff);
    };
    std::string bytes(4096, '\0');
    bytes.replace(0, 4, header.magic);
    putInt(bytes, 4, header.version);
    putInt(bytes, 268, header.size);
    putInt(bytes, 272, header.channels);
    putInt(bytes, 276, header.bytesPerChannel);
    return bytes + texels;
}

// The 2³ RGB texels of colour(i, j, k) (x index i fastest): a solid texture whose every texel is
// told apart by its colour.
template <class Colour>
std::string volumeTexels2(Colour colour)
{
    std::string texels;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                for (unsigned char byte : colour(i, j, k))
                    texels.push_back(static_cast<char>(byte));
    return texels;
}

// Eight distinct texels of a 2³ texture; those of x = 1 have no blue, those of x = 0 no red, so
// each side of the box shows whether a texel of the other side reached it.
inline std::array<unsigned char, 3> sidedTexelColour(int i, int j, int k)
{
    const auto level = static_cast<unsigned char>(155 + 100 * k);
    return {static_cast<unsigned char>(i ? level : 0), static_cast<unsigned char>(255 * j),
            static_cast<unsigned char>(i ? 0 : level)};
}
