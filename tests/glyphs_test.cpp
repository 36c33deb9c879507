// The code page 437 glyph tables: the PC pictures for control codes, box
// lines and blocks, and their ASCII stand-ins.
#include "base/glyphs.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct GlyphCase {
    unsigned char byte;
    char32_t glyph;
    char ascii;
};

TEST(Glyphs, KnownBytesShowTheirPcGlyphs) {
    const GlyphCase cases[] = {
        {0, U' ', ' '},   {1, U'☺', 'o'},   {3, U'♥', '*'},        {8, U'◘', '#'},
        {16, U'►', '>'},  {27, U'←', '<'},  {65, U'A', 'A'},       {127, U'⌂', '^'},
        {128, U'Ç', 'C'}, {176, U'░', '#'}, {179, U'│', '|'},      {186, U'║', '|'},
        {196, U'─', '-'}, {201, U'╔', '+'}, {205, U'═', '='},      {219, U'█', '#'},
        {224, U'α', 'a'}, {254, U'■', '#'}, {255, U'\u00A0', ' '},
    };
    for (const GlyphCase& c : cases) {
        EXPECT_EQ(tt::glyphOf(c.byte), c.glyph) << "byte " << int(c.byte);
        EXPECT_EQ(tt::asciiGlyphOf(c.byte), c.ascii) << "byte " << int(c.byte);
    }
}

// No byte may reach the terminal as a control code: every glyph is printable
// and every byte but the blanks (0, 32, 255) has a glyph of its own.
TEST(Glyphs, EveryByteHasAPrintableGlyph) {
    std::set<char32_t> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t glyph = tt::glyphOf(static_cast<unsigned char>(byte));
        const char ascii = tt::asciiGlyphOf(static_cast<unsigned char>(byte));
        EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && (glyph < 0x80 || glyph >= 0xA0))
            << "byte " << byte;
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << "byte " << byte;
        if (byte != 0 && byte != 255) seen.insert(glyph);
    }
    EXPECT_EQ(seen.size(), 254u);
}

// The UTF-8 a glyph goes out as, at each of its lengths and their edges.
TEST(Glyphs, GlyphsGoOutAsUtf8) {
    const struct {
        char32_t glyph;
        const char* utf8;
    } cases[] = {
        {U'A', "A"},
        {U'\u007F', "\x7F"},
        {U'\u0080', "\xC2\x80"},
        {U'é', "\xC3\xA9"},
        {U'\u07FF', "\xDF\xBF"},
        {U'\u0800', "\xE0\xA0\x80"},
        {U'☺', "\xE2\x98\xBA"},
        {U'\uFFFD', "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        tt::appendUtf8Glyph(out, c.glyph);
        EXPECT_EQ(out, std::string("x") + c.utf8) << "U+" << std::hex << unsigned(c.glyph);
    }
}

}  // namespace
