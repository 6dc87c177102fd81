# Addresses of the server's services and other build-time facts. They end up in a generated header in the build
# tree; the defaults point at reserved example domains so a development build never talks to the live server.
set(ORVANE_LOGON_HOST "logon.orvane.example" CACHE STRING "Logon host written into the built-in realm lists")
set(ORVANE_MANIFEST_URL "https://updates.orvane.example/downloads/orvane/v2/manifest.json?t="
    CACHE STRING "Address of the signed manifest; a time stamp is appended to it")
set(ORVANE_NEWS_URL "https://www.orvane.example/api/pages?type=news" CACHE STRING "Address of the news endpoint")
set(ORVANE_ADDON_CATALOGUE_URL "https://addons.orvane.example/catalogue.json"
    CACHE STRING "Address of the addon catalogue")
set(ORVANE_GITHUB_API_URL "https://api.github.com" CACHE STRING "Base address of GitHub's REST API")

set(ORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_config.h.in" "${ORVANE_GENERATED_DIR}/build_config.h" @ONLY)
