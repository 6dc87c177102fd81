# The Windows installer (NSIS, from cmake/NSIS.template.in): for the current user only, into
# %LOCALAPPDATA%\Programs\Orvane, so that the launcher may replace its own executable there without elevation.
# It makes a Start-menu shortcut, a desktop shortcut if the player wants one, and an uninstaller, carries the
# launcher's icon group and pictures, and changes nothing while a program of the installation runs. Included by
# Packaging.cmake after the build settings (BuildSettings.cmake); a test configures it on any system and checks
# what CPack receives.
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
# The pages' pictures, drawn by orvane-artwork from the launcher's backdrop and emblem and committed: the header's
# right-hand corner, and the tall one beside the welcome and finish pages.
set(CPACK_NSIS_MUI_HEADERIMAGE "${CMAKE_CURRENT_LIST_DIR}/../resources/installer-header.bmp")
set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP "${CMAKE_CURRENT_LIST_DIR}/../resources/installer-welcome.bmp")
set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP "${CMAKE_CURRENT_LIST_DIR}/../resources/installer-welcome.bmp")
# The mutex the installation's running programs hold, which the installer waits on.
if(NOT ORVANE_RUNNING_MUTEX)
    message(FATAL_ERROR "ORVANE_RUNNING_MUTEX is not set: include BuildSettings before WindowsInstaller")
endif()
set(CPACK_ORVANE_RUNNING_MUTEX "${ORVANE_RUNNING_MUTEX}")
# The executable carries the icon group; Apps and Features shows it from there.
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\orvane-launcher.exe")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# CPack reads NSIS.template.in from the module path: the per-user template of this folder.
set(CPACK_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}")
