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

#include <cstddef>
#include <string>

namespace qel::os {

// UTF-8 to UTF-16 for the wide API, and back (Win32Files.cpp).
std::wstring Wide(const std::string& s);
std::string Utf8(const wchar_t* w, size_t len);

// The manual-reset event by which the batch of process batchId stops its
// children (Win32Process.cpp): created by whichever side comes first, never
// closed before the process ends. Null when it cannot be had.
HANDLE BatchStopEvent(DWORD batchId);

}  // namespace qel::os
