# orvanel_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [PROPERTIES ...])
# One GoogleTest executable; cases are listed at ctest time so that they see
# the test environment (offscreen platform, database address).
#
# Tests of the layers where memory errors hide (platform, the document server, and the domain and data of each
# feature) carry the label "memory" and make up the target memory_tests: the
# AddressSanitizer pass builds and runs those.
function(orvanel_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} orvanel_test_support GTest::gtest GTest::gmock)
    set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    file(RELATIVE_PATH test_dir ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(test_dir MATCHES "^tests/(platform|server|features/[^/]+/(domain|data))(/|$)")
        list(APPEND T_LABELS memory)
        set_property(GLOBAL APPEND PROPERTY ORVANEL_MEMORY_TESTS ${T_NAME})
    endif()
    if(T_LABELS)
        list(JOIN T_LABELS "\\;" labels)
        list(APPEND props LABELS "${labels}")
    endif()
    if(ORVANEL_TESTS_BY_SHARD)
        set(shard_props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
        if(T_LABELS)
            list(APPEND shard_props LABELS "${T_LABELS}")
        endif()
        orvanel_add_test_shards(${T_NAME} "${T_SOURCES}" ${shard_props} ${T_PROPERTIES})
        return()
    endif()
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ${props} ${T_PROPERTIES})
endfunction()

# A sanitized program takes about a second to start, more than most of its cases take to run:
# its cases run in a few processes, GoogleTest's shards (one per source file of the program),
# rather than one process each.
function(orvanel_add_test_shards name sources)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources shards)
    if(shards LESS 1)
        set(shards 1)
    endif()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
        set(test ${name})
        if(shards GREATER 1)
            set(test ${name}/${index})
        endif()
        add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -E env GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index}
                 $<TARGET_FILE:${name}>)
        set_tests_properties(${test} PROPERTIES ${ARGN})
    endforeach()
endfunction()

# Called once every test is known.
function(orvanel_add_memory_tests_target)
    get_property(tests GLOBAL PROPERTY ORVANEL_MEMORY_TESTS)
    add_custom_target(memory_tests)
    if(tests)
        add_dependencies(memory_tests ${tests})
    endif()
endfunction()

# orvanel_add_server_test(NAME name SOURCES ... LIBS ... [LABELS ...] [PROPERTIES ...])
# A test that starts orvanel_server (tests/support/document_server_process.h): the server
# is built first and its path reaches the test in ORVANEL_TEST_SERVER_BIN.
function(orvanel_add_server_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
    orvanel_add_test(NAME ${T_NAME} SOURCES ${T_SOURCES} LIBS ${T_LIBS} LABELS ${T_LABELS}
        PROPERTIES ${T_PROPERTIES}
            ENVIRONMENT_MODIFICATION "ORVANEL_TEST_SERVER_BIN=set:$<TARGET_FILE:orvanel_server>")
    orvanel_use_document_server(${T_NAME})
endfunction()

# The same for a test target made otherwise (the store's conformance suite).
function(orvanel_use_document_server target)
    target_link_libraries(${target} PRIVATE orvanel_test_server)
    add_dependencies(${target} orvanel_server)
endfunction()
