// Names compared without letter case and without the two spellings of an
// accented letter: a --select pattern against the channels' names, and an
// output name against another on a volume that ignores letter case.
#pragma once

#include <string>
#include <string_view>

namespace qel {

// Stands for a byte that starts no valid UTF-8 sequence: kLoneByte + the
// byte, above every code point, so that it equals only the same byte.
inline constexpr char32_t kLoneByte = 0x110000;

// The code points of a UTF-8 text, folded:
// - the letters of ASCII and Latin-1 lower-cased ("Ü" -> "ü"; "Ÿ" -> "ÿ");
// - a Latin letter followed by a combining accent (U+0300..U+036F) whose
//   composed letter is in Latin-1 becomes that letter, as the composed normal
//   form (NFC) writes it ("e" U+0301 -> "é"); other marks stay as they are.
std::u32string FoldedCodePoints(std::string_view sText);
// The same as UTF-8 text, a lone byte as it is.
std::string FoldedText(std::string_view sText);

}  // namespace qel
