# Tests of the Windows tree: GoogleTest cross-built from Debian's sources, each test program
# run whole under wine (one wine start per program: starting wine costs seconds).

# GoogleTest as our warnings would not build it: it keeps its own flags.
function(orvanel_add_windows_googletest)
    get_directory_property(options COMPILE_OPTIONS)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
    set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()

# orvanel_add_windows_test(NAME name SOURCES ... LIBS ...)
function(orvanel_add_windows_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gtest_main gmock)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES LABELS windows TIMEOUT 300)
endfunction()
