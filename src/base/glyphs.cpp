// The code page 437 character set: what a PC screen shows for each byte, as
// Unicode for UTF-8 terminals and as a readable ASCII stand-in for others.
#include "base/glyphs.h"

namespace tt {

namespace {

// 0-31: the PC shows these codes as small pictures, not as controls. Code 0
// is a blank cell.
constexpr char32_t lowGlyphs[33] = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";

// 128-255: accented letters, box drawing, blocks and mathematical signs. 255
// is the no-break space.
constexpr char32_t highGlyphs[129] =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";

// The same positions in plain ASCII: letters lose their accents, single lines
// become | - +, double horizontal lines =, shades and blocks #.
constexpr char lowAscii[33] = " oo****.#o#mfdd*><|!PS_|^v><L-^v";

constexpr char highAscii[129] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?\?!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";

}  // namespace

char32_t glyphOf(unsigned char byte) {
    if (byte < 32) return lowGlyphs[byte];
    if (byte == 127) return U'⌂';
    if (byte < 128) return byte;
    return highGlyphs[byte - 128];
}

char asciiGlyphOf(unsigned char byte) {
    if (byte < 32) return lowAscii[byte];
    if (byte == 127) return '^';
    if (byte < 128) return static_cast<char>(byte);
    return highAscii[byte - 128];
}

void appendUtf8Glyph(std::string& out, char32_t glyph) {
    if (glyph < 0x80) {
        out += static_cast<char>(glyph);
    } else if (glyph < 0x800) {
        out += static_cast<char>(0xC0 | (glyph >> 6));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (glyph >> 12));
        out += static_cast<char>(0x80 | ((glyph >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (glyph & 0x3F));
    }
}

}  // namespace tt
