# Every target links orvane_options; nothing edits the global flags.
add_library(orvane_options INTERFACE)
target_compile_features(orvane_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(orvane_options INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor
        -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough
        -D_GLIBCXX_ASSERTIONS
        # GCC 12 reports std::string concatenation at -O2 as overlapping copies (GCC bug 105329).
        $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
    if(NOT WIN32)
        # MinGW's fortified functions need libssp; the hardening flags are for the native builds.
        target_compile_options(orvane_options INTERFACE -fstack-protector-strong
            $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
        target_link_options(orvane_options INTERFACE -Wl,-z,relro,-z,now)
    endif()
elseif(MSVC)
    target_compile_options(orvane_options INTERFACE /W4 /permissive- /utf-8)
endif()

if(WIN32)
    target_compile_definitions(orvane_options INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
        _WIN32_WINNT=0x0A00)
    if(MINGW)
        # A static runtime: the executables need no MinGW DLL beside them.
        target_link_options(orvane_options INTERFACE -static -static-libgcc -static-libstdc++)
    endif()
endif()

option(ORVANE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ORVANE_SANITIZE)
    target_compile_options(orvane_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    target_link_options(orvane_options INTERFACE -fsanitize=address,undefined)
endif()

option(ORVANE_THREAD_SANITIZE "Build with ThreadSanitizer" OFF)
if(ORVANE_THREAD_SANITIZE)
    if(ORVANE_SANITIZE)
        message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer do not go together: use the tsan or the asan preset")
    endif()
    target_compile_options(orvane_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(orvane_options INTERFACE -fsanitize=thread)
    # The window's runner tells ThreadSanitizer about the orderings Qt's queued calls and thread pool give.
    target_compile_definitions(orvane_options INTERFACE ORVANE_THREAD_SANITIZE)
endif()

if(ORVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz build needs clang (its libFuzzer): use the fuzz preset")
    endif()
    if(ORVANE_SANITIZE OR ORVANE_BUILD_TESTS)
        message(FATAL_ERROR "The fuzz build brings its own sanitizers and builds no tests")
    endif()
    # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
    target_compile_options(orvane_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
        -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O2 -g)
    target_link_options(orvane_options INTERFACE -fsanitize=address,undefined)
endif()

# Strict Qt string handling in the window code.
add_library(orvane_qt_options INTERFACE)
target_compile_definitions(orvane_qt_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
