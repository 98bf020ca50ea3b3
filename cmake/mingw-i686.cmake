# Cross build for 32-bit Windows with Debian's mingw-w64, in its win32 thread
# model: the C++ runtime then stands on the calls of Windows XP alone, where
# the posix model's thread library needs GetTickCount64 (Windows Vista), and
# the Windows headers declare nothing newer than XP. That model has no
# std::thread, std::mutex or std::condition_variable. The results run under
# Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
# Doubles in SSE2 registers, as on x86-64: the x87 unit's 80-bit
# intermediates would change sums and comparisons in their last bits.
set(vt_flags "-msse2 -mfpmath=sse -D_WIN32_WINNT=0x0501 -DWINVER=0x0501")
set(CMAKE_C_FLAGS_INIT "${vt_flags}")
set(CMAKE_CXX_FLAGS_INIT "${vt_flags}")
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(VT_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VT_WINE})
