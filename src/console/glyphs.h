// Code page 437 bytes as the glyphs a PC screen shows for them.
#pragma once

namespace tt {

// The Unicode character of a code page 437 byte, with the PC glyphs for
// 0-31 and 127 (1 is U+263A, 127 is U+2302); 0 is shown as a blank.
char32_t glyphOf(unsigned char byte);

// A printable ASCII stand-in for terminals without UTF-8.
char asciiGlyphOf(unsigned char byte);

}  // namespace tt
