# Read by CPack as it makes each Windows package: the portable archive (one folder to unpack anywhere) is named
# apart from the installer.
if(CPACK_GENERATOR STREQUAL "ZIP")
    string(REPLACE "-setup" "-portable" CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
endif()
