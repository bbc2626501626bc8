// Conversion between the 8-bit text inside record files (Windows-1252) and the
// UTF-8 text used everywhere inside the program.
//
// The mapping is lossless in both directions for every byte value: the five
// byte values that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control characters of the same number, as Windows does, and
// NUL is an ordinary character. So AnsiToUtf8 followed by Utf8ToAnsi gives the
// original bytes back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

// Every byte becomes one character; never fails.
std::string AnsiToUtf8(std::string_view sAnsi);

// Characters without a Windows-1252 byte, and malformed UTF-8 sequences,
// become '?'.
std::string Utf8ToAnsi(std::string_view sUtf8);

// Decodes the UTF-8 sequence at s[i] and advances i past it. A malformed
// sequence (cut off, overlong, a surrogate, above U+10FFFF) gives U+FFFD,
// advances i by one byte and answers false. Precondition: i < s.size().
bool NextCodePoint(std::string_view s, size_t& i, uint32_t& cp);

// Appends one code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, uint32_t cp);

}  // namespace qel
