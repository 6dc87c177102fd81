# Addresses of the server's services and other build-time facts. They end up in a generated header in the build
# tree; the defaults point at reserved example domains so a development build never talks to the live server.
set(ORVANE_LOGON_HOST "logon.orvane.example" CACHE STRING "Logon host written into the built-in realm lists")
set(ORVANE_MANIFEST_BASE_URL "https://updates.orvane.example"
    CACHE STRING "HTTPS base address of the signed manifest (the path and a cache-busting query are appended)")
# A placeholder whose private half was never kept: set the publisher's key (orvane-manifest keygen) for real builds.
set(ORVANE_MANIFEST_PUBLIC_KEY "zSp7vAWJhZi3CFr0/OudvC2bLSsKCOeqMA2uPcgXp/w="
    CACHE STRING "Ed25519 public key of the manifest publisher: 32 bytes as 44 characters of standard Base64")
# The root keys: offline keys of the server's operator that sign the keys statement naming the online manifest keys
# and the release keys (docs/security.md). Placeholders whose private halves were never kept, like the key above.
set(ORVANE_ROOT_PUBLIC_KEYS "+aPEEyCkCSDTg4O02824Lj4ltqi+Eum4HRtSj58d/A8="
    CACHE STRING "Ed25519 public keys of the update root, 44 characters of standard Base64 each, separated by ;")
set(ORVANE_ROOT_THRESHOLD 1 CACHE STRING "How many root keys must sign a keys statement")
set(ORVANE_UPDATE_CHANNEL "live" CACHE STRING "The update channel this build follows; the manifest must name it")
if(NOT ORVANE_ROOT_THRESHOLD MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "ORVANE_ROOT_THRESHOLD must be a whole number from 1, not \"${ORVANE_ROOT_THRESHOLD}\"")
endif()
set(ORVANE_NEWS_BASE_URL "https://www.orvane.example" CACHE STRING "HTTPS base address of the server's website")
# The addon catalogue ("API/Maddons.json" and "API/Addons/Lichking/" lie under its base, which ends in a slash) and
# GitHub. Addon requests never leave the trusted hosts, so the catalogue must be served from one of them.
set(ORVANE_ADDON_CATALOGUE_BASE_URL "https://raw.githubusercontent.com/orvane/maddons-catalogue/main/"
    CACHE STRING "HTTPS base address of the addon catalogue, ending in a slash")
set(ORVANE_ADDON_CATALOGUE_PAGE "https://github.com/orvane/maddons-catalogue"
    CACHE STRING "Public web page of the addon catalogue")
set(ORVANE_GITHUB_API_URL "https://api.github.com" CACHE STRING "Base address of GitHub's REST API, no final slash")
set(ORVANE_ADDON_TRUSTED_HOSTS
    "api.github.com;codeload.github.com;raw.githubusercontent.com;objects.githubusercontent.com"
    CACHE STRING "The only hosts addon requests may reach: REST API, archive downloads, raw content, release assets")

# Who publishes the launcher, as the Windows programs' version resources and the uninstall entry name it.
set(ORVANE_COMPANY_NAME "Orvane" CACHE STRING "Publisher named in the Windows version resources and packages")
set(ORVANE_COPYRIGHT "Copyright © ${ORVANE_COMPANY_NAME}"
    CACHE STRING "Copyright notice of the Windows version resources")
# The named mutex that every running program of the launcher holds until it ends; the installer and the
# uninstaller look for it before they change a file (platform/running_mark.h, cmake/NSIS.template.in). One name
# for every folder, since the installer cannot spell a folder the way a program would: a portable copy running
# elsewhere also has the player close it, which is the safe side.
set(ORVANE_RUNNING_MUTEX "Orvane.Launcher.Running")

set(ORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_config.h.in" "${ORVANE_GENERATED_DIR}/build_config.h" @ONLY)
