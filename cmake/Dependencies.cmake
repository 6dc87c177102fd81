# Every third-party package is found here, once.

# A rebuilt Windows library lands in a folder of its own: when the folders named by ORVANE_WINDOWS_DEPS change,
# what an earlier configuration found in the old ones, or did not find at all, is looked up again.
if(MINGW)
    if(NOT "${ORVANE_WINDOWS_DEPS_SEARCHED}" STREQUAL "${ORVANE_WINDOWS_DEPS}")
        get_cmake_property(cached_names CACHE_VARIABLES)
        foreach(name IN LISTS cached_names)
            get_property(type CACHE "${name}" PROPERTY TYPE)
            if(NOT type MATCHES "^(FILE)?PATH$")
                continue()
            endif()
            set(value "$CACHE{${name}}")
            set(stale FALSE)
            if(value MATCHES "-NOTFOUND$")
                set(stale TRUE)
            endif()
            foreach(old IN LISTS ORVANE_WINDOWS_DEPS_SEARCHED)
                string(FIND "${value}" "${old}/" at)
                if(at EQUAL 0)
                    set(stale TRUE)
                endif()
            endforeach()
            if(stale)
                unset("${name}" CACHE)
            endif()
        endforeach()
    endif()
    set(ORVANE_WINDOWS_DEPS_SEARCHED "${ORVANE_WINDOWS_DEPS}" CACHE INTERNAL
        "The Windows library folders the packages were last looked up in")
endif()

if(NOT ORVANE_PLATFORM_ONLY)
    if(MINGW)
        # Header-only: the host package's headers, which scripts/windows-deps copies beside the Windows libraries.
        find_path(ORVANE_NLOHMANN_JSON_INCLUDE_DIR nlohmann/json.hpp REQUIRED)
        add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
        target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${ORVANE_NLOHMANN_JSON_INCLUDE_DIR}")
    else()
        find_package(nlohmann_json 3.10 REQUIRED)
    endif()
    if(MINGW)
        # scripts/windows-deps builds OpenSSL and libcurl as static libraries; libcurl's own CMake package
        # brings the system libraries it needs.
        set(OPENSSL_USE_STATIC_LIBS TRUE)
        find_package(CURL CONFIG REQUIRED)
    else()
        find_package(CURL REQUIRED)
    endif()
    find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto SSL)
    if(NOT ORVANE_FUZZ)
        find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Network)
        # Icons are drawn with Qt Svg where it exists; the Windows cross-build's Qt has no Svg module and draws
        # them with the launcher's own small renderer.
        if(CMAKE_CROSSCOMPILING)
            find_package(Qt6 6.4 QUIET COMPONENTS Svg)
        else()
            find_package(Qt6 6.4 REQUIRED COMPONENTS Svg)
        endif()
    endif()
    if(WIN32)
        find_package(libzip REQUIRED)
    else()
        # Debian's libzip CMake package names tools that live in another package; pkg-config is reliable.
        find_package(PkgConfig REQUIRED)
        pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
        add_library(libzip::zip ALIAS PkgConfig::LIBZIP)
    endif()
endif()

if(NOT WIN32)
    # The platform layer keeps saved passwords in the Secret Service, in every native build.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
    pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
endif()

if(ORVANE_BUILD_TESTS)
    if(CMAKE_CROSSCOMPILING)
        # No prebuilt GoogleTest exists for the target: build Debian's sources with the cross compiler.
        set(ORVANE_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources for the cross-build")
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
        # Its CMake project defines the GTest:: targets itself.
        add_subdirectory("${ORVANE_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    else()
        find_package(GTest REQUIRED)
    endif()
    include(GoogleTest)
endif()

if(NOT ORVANE_PLATFORM_ONLY AND NOT ORVANE_FUZZ)
    # The tests' loopback servers and the publisher tool's preview server. Debian's cpp-httplib is a compiled
    # library; its pkg-config module also sets the OpenSSL defines.
    if(WIN32)
        # Header-only on Windows: the single header of Debian's source package (scripts/windows-deps), or vcpkg's.
        find_path(ORVANE_HTTPLIB_INCLUDE_DIR httplib.h REQUIRED)
        add_library(orvane_httplib INTERFACE)
        target_include_directories(orvane_httplib SYSTEM INTERFACE "${ORVANE_HTTPLIB_INCLUDE_DIR}")
        target_link_libraries(orvane_httplib INTERFACE OpenSSL::SSL OpenSSL::Crypto ws2_32 crypt32)
        target_compile_definitions(orvane_httplib INTERFACE CPPHTTPLIB_OPENSSL_SUPPORT)
        add_library(PkgConfig::HTTPLIB ALIAS orvane_httplib)
    else()
        find_package(PkgConfig REQUIRED)
        pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    endif()
endif()
