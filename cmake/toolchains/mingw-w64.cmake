# Cross-build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads variant, for std::thread and std::mutex).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVANE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVANE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVANE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVANE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVANE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The libraries built for Windows by scripts/windows-deps, named by ORVANE_WINDOWS_DEPS (a cache variable, or the
# environment for the build's own checks, which see no cache).
if(NOT ORVANE_WINDOWS_DEPS AND DEFINED ENV{ORVANE_WINDOWS_DEPS})
    set(ORVANE_WINDOWS_DEPS "$ENV{ORVANE_WINDOWS_DEPS}")
endif()
if(ORVANE_WINDOWS_DEPS)
    set(ENV{ORVANE_WINDOWS_DEPS} "${ORVANE_WINDOWS_DEPS}")
    list(APPEND CMAKE_FIND_ROOT_PATH "${ORVANE_WINDOWS_DEPS}")
endif()

# zlib from Debian's MinGW package, linked statically: its import library would need zlib1.dll beside every program.
set(ZLIB_LIBRARY "/usr/${ORVANE_MINGW_PREFIX}/lib/libz.a" CACHE FILEPATH "The static MinGW zlib")
set(ZLIB_INCLUDE_DIR "/usr/${ORVANE_MINGW_PREFIX}/include" CACHE PATH "The MinGW zlib headers")
