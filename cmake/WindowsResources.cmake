# The Windows programs' resources: each program's version resource (Explorer's Properties, Task Manager) and the
# launcher's icon group and application manifest. The version comes from project(), the constant the launcher
# shows; the publisher from the build settings. Everything is configured into the build folder.
set(ORVANE_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/resources")

# The four numbers Windows keeps: major, minor, patch and build, the missing ones 0.
set(version_numbers)
foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
        list(APPEND version_numbers 0)
    else()
        list(APPEND version_numbers "${PROJECT_VERSION_${part}}")
    endif()
endforeach()
list(JOIN version_numbers "." ORVANE_VERSION_QUAD)
list(JOIN version_numbers ", " ORVANE_RC_VERSION)

set(ORVANE_LAUNCHER_MANIFEST "${ORVANE_GENERATED_DIR}/orvane-launcher.manifest")
configure_file("${ORVANE_RESOURCES_DIR}/orvane-launcher.manifest.in" "${ORVANE_LAUNCHER_MANIFEST}" @ONLY)

# A string for a resource script, where a quotation mark is written twice.
function(orvane_rc_string out text)
    string(REPLACE "\"" "\"\"" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# orvane_windows_resources(<target> NAME <program> DESCRIPTION <text> [LAUNCHER])
# Gives the target the version resource of <program>.exe, described as <text>; with LAUNCHER also the launcher's
# icon group and manifest (a test program that reads them back takes them the same way).
function(orvane_windows_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "LAUNCHER" "NAME;DESCRIPTION" "")
    set(ORVANE_RC_NAME "${arg_NAME}")
    orvane_rc_string(ORVANE_RC_DESCRIPTION "${arg_DESCRIPTION}")
    orvane_rc_string(ORVANE_RC_PRODUCT "Orvane Launcher")
    orvane_rc_string(ORVANE_RC_COMPANY "${ORVANE_COMPANY_NAME}")
    orvane_rc_string(ORVANE_RC_COPYRIGHT "${ORVANE_COPYRIGHT}")
    set(version_rc "${ORVANE_GENERATED_DIR}/${arg_NAME}.version.rc")
    configure_file("${ORVANE_RESOURCES_DIR}/version_info.rc.in" "${version_rc}" @ONLY)
    target_sources(${target} PRIVATE "${version_rc}")
    if(arg_LAUNCHER)
        set(launcher_rc "${ORVANE_RESOURCES_DIR}/orvane-launcher.rc")
        target_sources(${target} PRIVATE "${launcher_rc}")
        # The resource compiler reads the files the script names, which no dependency scan sees.
        set_source_files_properties("${launcher_rc}" TARGET_DIRECTORY ${target} PROPERTIES
            INCLUDE_DIRECTORIES "${ORVANE_GENERATED_DIR}"
            OBJECT_DEPENDS "${ORVANE_RESOURCES_DIR}/orvane-launcher.ico;${ORVANE_LAUNCHER_MANIFEST}")
    endif()
endfunction()
