# Packages of the installed launcher, made by CPack from the install rules (Install.cmake): on Linux a Debian
# package and a portable archive (scripts/package builds both), on Windows a per-user installer
# (WindowsInstaller.cmake) and, from the MinGW cross-build, a portable .zip (scripts/package --windows).
set(CPACK_PACKAGE_NAME "orvane-launcher")
set(CPACK_PACKAGE_VENDOR "${ORVANE_COMPANY_NAME}")
set(CPACK_PACKAGE_CONTACT "Orvane <launcher@orvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Launcher of the Orvane game server")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Checks the World of Warcraft 3.3.5a game folder you select, keeps the server's client files current from a "
    "signed manifest, writes the chosen realm and starts the game. It also keeps saved accounts, installs addons "
    "and shows the server's news.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.orvane.example")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# The packaged executables carry no symbols; the build folder's keep theirs for debugging.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
    include(WindowsInstaller)
    if(MINGW)
        # Beside the installer, a portable archive of the same files.
        list(APPEND CPACK_GENERATOR "ZIP")
        set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/WindowsPackageNames.cmake")
    endif()
else()
    set(CPACK_GENERATOR "DEB;TGZ")

    # The portable archive: one folder (bin/, share/) that runs wherever it is unpacked. The executables link
    # the project's own libraries statically and carry no RPATH, so nothing in them names an install path.
    # The Debian package is named by the Debian rules instead (DEB-DEFAULT).
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")

    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION "games")
    # The library dependencies come from the Debian tools (dpkg-shlibdeps, in dpkg-dev), but for libcurl and
    # libsecret, which the launcher loads by their first use and so names nowhere the tools look (7.85 brought the
    # last option of libcurl used).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.85.0), libsecret-1-0 (>= 0.18)")
    # The game is a Windows program, started through Wine; saved passwords need a Secret Service.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine")
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")
endif()

include(CPack)
