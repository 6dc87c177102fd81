# What the MinGW-w64 cross-build needs beside its executables, listed here in place of windeployqt: the Qt
# libraries and plugins the window loads, and the MinGW runtime libraries those Qt libraries were linked against.
# Every executable of the build lands in one bin folder with copies of them, so the tests under Wine run the
# program as a player's machine would; the install rules put the same files beside the installed launcher.
# Included from the root list after the packages are found, before any target is made.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(ORVANE_WINDOWS_BIN "${CMAKE_BINARY_DIR}/bin")

function(orvane_imported_file target out)
    foreach(property IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_RELWITHDEBINFO IMPORTED_LOCATION)
        get_target_property(location ${target} ${property})
        if(location)
            set(${out} "${location}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "No file for ${target}")
endfunction()

# The C++ runtime comes from the compiler's own folder; the threads library from the MinGW sysroot.
set(ORVANE_WINDOWS_RUNTIME_DLLS)
foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${name}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        find_file(found_${name} ${name} PATHS "/usr/${ORVANE_MINGW_PREFIX}/lib" NO_DEFAULT_PATH REQUIRED)
        set(found "${found_${name}}")
    endif()
    list(APPEND ORVANE_WINDOWS_RUNTIME_DLLS "${found}")
endforeach()

# Installed with the launcher: the runtime, Qt's libraries and the windows platform plugin.
set(ORVANE_WINDOWS_QT_DLLS)
foreach(module Core Gui Network Widgets)
    orvane_imported_file(Qt6::${module} location)
    list(APPEND ORVANE_WINDOWS_QT_DLLS "${location}")
endforeach()
orvane_imported_file(Qt6::QWindowsIntegrationPlugin ORVANE_WINDOWS_PLATFORM_PLUGIN)

# Only the build folder's copy carries what the tests load besides: Qt Test and the offscreen platform plugin.
set(test_dlls)
if(ORVANE_BUILD_TESTS)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
    orvane_imported_file(Qt6::Test location)
    list(APPEND test_dlls "${location}")
endif()
orvane_imported_file(Qt6::QOffscreenIntegrationPlugin offscreen_plugin)

# The copies lose their symbol tables, the import symbols too, which a PE image never needs (the MinGW runtime
# ships with them: libstdc++ alone shrinks tenfold); the install rules take these copies. The executables are
# stripped as they are installed (CPACK_STRIP_FILES, Packaging.cmake).
file(MAKE_DIRECTORY "${ORVANE_WINDOWS_BIN}/platforms")
file(COPY ${ORVANE_WINDOWS_RUNTIME_DLLS} ${ORVANE_WINDOWS_QT_DLLS} ${test_dlls} DESTINATION "${ORVANE_WINDOWS_BIN}")
file(COPY "${ORVANE_WINDOWS_PLATFORM_PLUGIN}" "${offscreen_plugin}" DESTINATION "${ORVANE_WINDOWS_BIN}/platforms")
set(deployed)
foreach(dll ${ORVANE_WINDOWS_RUNTIME_DLLS} ${ORVANE_WINDOWS_QT_DLLS} ${test_dlls})
    get_filename_component(name "${dll}" NAME)
    list(APPEND deployed "${ORVANE_WINDOWS_BIN}/${name}")
endforeach()
get_filename_component(name "${ORVANE_WINDOWS_PLATFORM_PLUGIN}" NAME)
set(ORVANE_WINDOWS_PLATFORM_PLUGIN "${ORVANE_WINDOWS_BIN}/platforms/${name}")
get_filename_component(name "${offscreen_plugin}" NAME)
list(APPEND deployed "${ORVANE_WINDOWS_PLATFORM_PLUGIN}" "${ORVANE_WINDOWS_BIN}/platforms/${name}")
execute_process(COMMAND "${CMAKE_STRIP}" --strip-all ${deployed} COMMAND_ERROR_IS_FATAL ANY)

list(TRANSFORM ORVANE_WINDOWS_RUNTIME_DLLS REPLACE ".*/" "${ORVANE_WINDOWS_BIN}/")
list(TRANSFORM ORVANE_WINDOWS_QT_DLLS REPLACE ".*/" "${ORVANE_WINDOWS_BIN}/")
