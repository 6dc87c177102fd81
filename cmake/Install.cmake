# What `cmake --install` puts on a player's machine: the launcher and the publisher's manifest tool, and on Linux
# the desktop entry, the icons and the AppStream metadata under the application identifier. Nothing else of the
# build (tests, benchmarks, the other tools) is installed.
include(GNUInstallDirs)

set(ORVANE_APP_ID "org.orvane.launcher")

set(orvane_runtime_set)
if(WIN32 AND NOT CMAKE_CROSSCOMPILING)
    set(orvane_runtime_set RUNTIME_DEPENDENCY_SET orvane_runtime)
endif()
install(TARGETS orvane-launcher orvane-manifest ${orvane_runtime_set}
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
)

if(UNIX AND NOT APPLE)
    install(FILES "${PROJECT_SOURCE_DIR}/resources/linux/${ORVANE_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
    install(FILES "${PROJECT_SOURCE_DIR}/resources/linux/${ORVANE_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
    # The sizes of the Windows icon group, drawn by orvane-artwork and committed.
    install(DIRECTORY "${PROJECT_SOURCE_DIR}/resources/hicolor"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons"
        FILES_MATCHING PATTERN "${ORVANE_APP_ID}.png")
endif()

if(MINGW)
    # The MinGW cross-build lists what goes beside the launcher itself (WindowsRuntime.cmake): the C++ runtime,
    # Qt's libraries and the windows platform plugin.
    install(FILES ${ORVANE_WINDOWS_RUNTIME_DLLS} ${ORVANE_WINDOWS_QT_DLLS} DESTINATION "${CMAKE_INSTALL_BINDIR}")
    install(FILES "${ORVANE_WINDOWS_PLATFORM_PLUGIN}" DESTINATION "${CMAKE_INSTALL_BINDIR}/platforms")
elseif(WIN32 AND NOT CMAKE_CROSSCOMPILING)
    # The Qt libraries and plugins the launcher loads go beside it, through windeployqt.
    qt_generate_deploy_app_script(
        TARGET orvane-launcher
        OUTPUT_SCRIPT orvane_deploy_script
        NO_UNSUPPORTED_PLATFORM_ERROR
    )
    install(SCRIPT "${orvane_deploy_script}")
    # Every other library from vcpkg (curl, OpenSSL, libzip and what Qt needs), which vcpkg copies beside the
    # built executables.
    install(RUNTIME_DEPENDENCY_SET orvane_runtime
        PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
        POST_EXCLUDE_REGEXES "[/\\\\][Ss]ystem32[/\\\\]"
        DIRECTORIES "$<TARGET_FILE_DIR:orvane-launcher>"
        DESTINATION "${CMAKE_INSTALL_BINDIR}"
    )
endif()
