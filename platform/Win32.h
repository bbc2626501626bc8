// <windows.h> as the Win32 side of the platform layer takes it: without the
// min/max macros (they break std::min) and without the rarely used parts.
// Private to platform/.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
