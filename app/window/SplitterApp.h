// Start-up and end of the program qel_splitter.
//
//   qel_splitter                         the interactive window
//   qel_splitter INPUT OUTPUT [LIMIT]    split every channel unattended
//
// Exit code: the code of the last answer the window received (rcSplitDone,
// rcStopped, or a failure rcNoResult..rcOutputFailed), 0 when none arrived,
// 1 when the program could not run (no display for the window, a LIMIT that
// is no integer). An exit status keeps the low 8 bits only: the failures
// rcNoResult..rcOutputFailed (1000..1003) read as 232..235.
#pragma once

#include <cstdlib>
#include <string>

namespace qel {

enum class TDisplayChoice {
  kAsConfigured,  // a display, or a platform the caller chose
  kOffscreen,     // no display, unattended: Qt's offscreen platform
  kNone,          // no display and a window that needs one
};

// Whether a display exists for the window, from the environment (DISPLAY,
// WAYLAND_DISPLAY, QT_QPA_PLATFORM), a "-platform" argument and the number of
// parameters (2 or 3: unattended).
TDisplayChoice ChooseDisplay(int argc, char** argv);

// The whole program; main() only guards it.
int RunSplitterApp(int argc, char** argv);

}  // namespace qel
