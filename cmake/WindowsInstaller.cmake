# The Windows installer (NSIS, from cmake/NSIS.template.in): for the current user only, into
# %LOCALAPPDATA%\Programs\Orvane, so that the launcher may replace its own executable there without elevation.
# It makes a Start-menu shortcut and an uninstaller and carries the launcher's icon group. Included by
# Packaging.cmake; a test configures it on any system and checks what CPack receives.
set(CPACK_GENERATOR "NSIS")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Orvane")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "OrvaneLauncher")
set(CPACK_PACKAGE_FILE_NAME "OrvaneLauncher-${PROJECT_VERSION}-win64-setup")
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_NSIS_PACKAGE_NAME "Orvane Launcher ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "Orvane Launcher")
# Start-menu shortcut: the executable (without ".exe") and its label, in bin/ of the install folder.
set(CPACK_PACKAGE_EXECUTABLES "orvane-launcher" "Orvane Launcher")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY "bin")
set(CPACK_NSIS_MUI_ICON "${CMAKE_CURRENT_LIST_DIR}/../resources/orvane-launcher.ico")
set(CPACK_NSIS_MUI_UNIICON "${CMAKE_CURRENT_LIST_DIR}/../resources/orvane-launcher.ico")
# The executable carries the icon group; Apps and Features shows it from there.
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\orvane-launcher.exe")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# CPack reads NSIS.template.in from the module path: the per-user template of this folder.
set(CPACK_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}")
