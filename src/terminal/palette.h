// The PC's 16 text-mode colours as the red, green and blue its display
// adapter gives them, and where a terminal of 256 colours has the nearest
// colour to each. The backends send these wherever the terminal or console
// can show them, so that brown is brown and not the terminal's dark yellow.
#pragma once

#include <array>

namespace tt {

struct Rgb {
    int red;
    int green;
    int blue;
};

// By the PC's colour number: black, blue, green, cyan, red, magenta, brown,
// light grey, then the bright eight.
constexpr std::array<Rgb, 16> pcPalette{{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// A colour as one number, 0xRRGGBB.
constexpr int packedRgb(const Rgb& colour) {
    return colour.red << 16 | colour.green << 8 | colour.blue;
}

// The colours of a 256-colour terminal beyond its first 16: a 6x6x6 cube
// (16 + 36r + 6g + b, each step one of these levels) and 24 greys from 8 to
// 238. Every such terminal has them as these values; the first 16 are the
// terminal's own palette, which the user may have set to anything.
constexpr int cubeLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

constexpr Rgb entryOf256(int index) {
    if (index >= 232) {
        const int grey = 8 + 10 * (index - 232);
        return {grey, grey, grey};
    }
    const int cube = index - 16;
    return {cubeLevels[cube / 36], cubeLevels[cube / 6 % 6], cubeLevels[cube % 6]};
}

constexpr int distanceSquared(const Rgb& a, const Rgb& b) {
    const int red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
    return red * red + green * green + blue * blue;
}

// The entry of the cube or the grey ramp nearest to the colour; of two as
// near, the lower number.
constexpr int nearest256(const Rgb& colour) {
    int best = 16;
    for (int index = 17; index < 256; ++index) {
        if (distanceSquared(entryOf256(index), colour) <
            distanceSquared(entryOf256(best), colour)) {
            best = index;
        }
    }
    return best;
}

// The PC's colours on a 256-colour terminal, by the PC's colour number.
constexpr std::array<int, 16> pcOn256 = [] {
    std::array<int, 16> indices{};
    for (int pc = 0; pc < 16; ++pc) indices[pc] = nearest256(pcPalette[pc]);
    return indices;
}();

}  // namespace tt
