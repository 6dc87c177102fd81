# Addresses of the server's services and other build-time facts. They end up in a generated header in the build
# tree; the defaults point at reserved example domains so a development build never talks to the live server.
set(ORVANE_LOGON_HOST "logon.orvane.example" CACHE STRING "Logon host written into the built-in realm lists")
set(ORVANE_MANIFEST_BASE_URL "https://updates.orvane.example"
    CACHE STRING "HTTPS base address of the signed manifest (the path and a cache-busting query are appended)")
# A placeholder whose private half was never kept: set the publisher's key (orvane-manifest keygen) for real builds.
set(ORVANE_MANIFEST_PUBLIC_KEY "zSp7vAWJhZi3CFr0/OudvC2bLSsKCOeqMA2uPcgXp/w="
    CACHE STRING "Ed25519 public key of the manifest publisher: 32 bytes as 44 characters of standard Base64")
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

set(ORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_config.h.in" "${ORVANE_GENERATED_DIR}/build_config.h" @ONLY)
