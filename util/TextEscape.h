// Texts that came from outside (channel names and units of a recording, file
// names) made safe to show: every control character written as a visible
// escape, so that a name cannot move the cursor, clear a terminal, set its
// title or start a new line of its own.
//
//   TAB, LF, CR                       \t  \n  \r
//   other C0 controls and DEL         \x00 .. \x1F, \x7F   (two upper-case hex digits)
//   C1 controls U+0080..U+009F        \u0080 .. \u009F      (as UTF-8 in the text)
//   a byte that is not part of UTF-8  \xNN
//
// Everything else, a backslash too, stays byte for byte, so a text without
// control characters is shown as it is.
//
// Thread affinity: none (pure functions).
#pragma once

#include <string>
#include <string_view>

namespace qel {

// sText with every control character escaped as above.
std::string EscapeControls(std::string_view sText);

}  // namespace qel
