// Code page 437 bytes as the glyphs a PC screen shows for them.
#pragma once

#include <string>

namespace tt {

// The Unicode character of a code page 437 byte, with the PC glyphs for
// 0-31 and 127 (1 is U+263A, 127 is U+2302); 0 is shown as a blank.
char32_t glyphOf(unsigned char byte);

// A printable ASCII stand-in for terminals without UTF-8.
char asciiGlyphOf(unsigned char byte);

// Appends a glyph in UTF-8: three bytes at the most, as every glyph lies
// below U+10000.
void appendUtf8Glyph(std::string& out, char32_t glyph);

}  // namespace tt
