# Windows test programs of the cross-build run under Wine, with one prefix per build folder.
set(ORVANE_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/cmake/wine/wine-run;${ORVANE_WINE_PREFIX}")

add_test(NAME wine_session_start COMMAND "${PROJECT_SOURCE_DIR}/cmake/wine/wine-session" start "${ORVANE_WINE_PREFIX}")
add_test(NAME wine_session_stop COMMAND "${PROJECT_SOURCE_DIR}/cmake/wine/wine-session" stop "${ORVANE_WINE_PREFIX}")
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine)

# Each Windows test program runs as one CTest test under the shared wineserver. Further arguments go to the
# program (Wine does not hand QT_* variables to it, so window tests name their platform plugin there).
function(orvane_add_wine_test target)
    add_test(NAME ${target} COMMAND ${target} ${ARGN})
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
endfunction()
