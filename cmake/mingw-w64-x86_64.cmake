# Cross-compiling for 64-bit Windows on Debian with mingw-w64, its POSIX-thread
# variant (std::thread and std::mutex need it): g++-mingw-w64-x86-64-posix,
# zlib from libz-mingw-w64-dev. The programs link statically (no DLL beside
# them). Header-only libraries (CLI11, nlohmann-json) are taken from the
# build machine's /usr/include as they are; nothing else is.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(qel_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${qel_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${qel_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${qel_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${qel_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# No link time in the programs: the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
# zlib's static archive, not the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
