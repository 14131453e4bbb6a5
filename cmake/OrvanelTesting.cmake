# orvanel_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [PROPERTIES ...])
# One GoogleTest executable; cases are listed at ctest time so that they see
# the test environment (offscreen platform, database address).
function(orvanel_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} orvanel_test_support GTest::gtest GTest::gmock)
    set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    if(T_LABELS)
        list(APPEND props LABELS "${T_LABELS}")
    endif()
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${props} ${T_PROPERTIES})
endfunction()
