# Precompiled headers and unity builds for every target of the project. Applied once all
# targets exist (orvanel_speed_up_build() at the end of the top-level list), so a new area
# gets them without a line of its own.
#
# - Precompiled headers: each target left with at least ORVANEL_PCH_MIN_UNITS compiled
#   units after unity batching gets one, made of the standard, Qt, QCoro and GoogleTest
#   headers it reaches through what it links (QML modules with many screens benefit most).
# - Unity builds: the sources of a target are compiled in batches, except for the targets
#   listed in ORVANEL_UNITY_CLASHES (sources that clash once put together) and single
#   sources marked SKIP_UNITY_BUILD_INCLUSION.
option(ORVANEL_PCH "Precompiled headers for every target with several sources" ON)
option(ORVANEL_UNITY "Unity builds" ON)
set(ORVANEL_PCH_MIN_UNITS 3 CACHE STRING "Fewest compiled units (after unity batching) for a precompiled header")
set(ORVANEL_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# Targets whose sources cannot share one translation unit (same names in file-local scopes).
set(ORVANEL_UNITY_CLASHES
    docdb_conformance_test docdb_conformance_peer       # one backend registration per source
    orders_domain_test orders_application_test orders_actions_test printing_domain_test)

set(ORVANEL_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

function(orvanel_targets_in dir out)
    get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        orvanel_targets_in(${sub} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every library name the target reaches through its link libraries, imported ones included.
function(orvanel_reached_libraries target out)
    set(pending ${target})
    set(reached "")
    while(pending)
        list(POP_FRONT pending current)
        if(current IN_LIST reached)
            continue()
        endif()
        list(APPEND reached ${current})
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(imported ${current} IMPORTED)
        set(deps "")
        if(NOT imported)
            get_target_property(type ${current} TYPE)
            if(NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(direct ${current} LINK_LIBRARIES)
                if(direct)
                    list(APPEND deps ${direct})
                endif()
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND deps ${interface})
        endif()
        foreach(dep IN LISTS deps)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
            if(dep MATCHES "^\\$<" OR dep MATCHES "^-")
                continue()
            endif()
            # Aliases such as Qt::Core and Qt6::Core name one target.
            if(TARGET ${dep})
                get_target_property(aliased ${dep} ALIASED_TARGET)
                if(aliased)
                    set(dep ${aliased})
                endif()
            endif()
            list(APPEND pending ${dep})
        endforeach()
    endwhile()
    set(${out} ${reached} PARENT_SCOPE)
endfunction()

# One precompiled header per set of headers and kind of code (a library is compiled with
# -fPIC, a program with -fPIE, and g++ refuses a header made for the other): a small owner
# target compiles it once, and every target of that set reuses it.
function(orvanel_precompile_headers target)
    orvanel_reached_libraries(${target} reached)
    if(NOT "Qt6::Core" IN_LIST reached)
        return()
    endif()
    set(headers ${ORVANEL_PCH_DIR}/orvanel_pch_std.h ${ORVANEL_PCH_DIR}/orvanel_pch_qtcore.h)
    set(libs Qt6::Core)
    set(key core)
    if("QCoro6::Core" IN_LIST reached)
        list(APPEND headers ${ORVANEL_PCH_DIR}/orvanel_pch_qcoro.h)
        list(APPEND libs QCoro6::Core)
        string(APPEND key _qcoro)
    endif()
    if("Qt6::Quick" IN_LIST reached)
        list(APPEND headers ${ORVANEL_PCH_DIR}/orvanel_pch_qtquick.h)
        list(APPEND libs Qt6::Quick)
        string(APPEND key _quick)
    endif()
    if("GTest::gtest" IN_LIST reached OR "GTest::GTest" IN_LIST reached)
        list(APPEND headers ${ORVANEL_PCH_DIR}/orvanel_pch_gtest.h)
        list(APPEND libs GTest::gtest)
        string(APPEND key _gtest)
    endif()
    if("GTest::gmock" IN_LIST reached)
        list(APPEND headers ${ORVANEL_PCH_DIR}/orvanel_pch_gmock.h)
        list(APPEND libs GTest::gmock)
        string(APPEND key _gmock)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        string(APPEND key _program)
    endif()
    set(owner orvanel_pch_${key})
    if(NOT TARGET ${owner})
        if(type STREQUAL "EXECUTABLE")
            add_executable(${owner} EXCLUDE_FROM_ALL ${ORVANEL_PCH_DIR}/orvanel_pch_program.cpp)
        else()
            add_library(${owner} OBJECT EXCLUDE_FROM_ALL ${ORVANEL_PCH_DIR}/orvanel_pch_owner.cpp)
        endif()
        target_link_libraries(${owner} PRIVATE ${libs})
        target_precompile_headers(${owner} PRIVATE ${headers})
        # Its own objects are never used; what matters is that they compile like the targets
        # that reuse its header.
        get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
        set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE ${pic})
        orvanel_pch_warning_options(${owner})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
    orvanel_pch_warning_options(${target})
endfunction()

function(orvanel_pch_warning_options target)
    # Code of the standard library inlined from a precompiled header is no longer silenced as
    # a system header's: g++ 12's known false alarms there stay warnings.
    if(ORVANEL_WERROR)
        target_compile_options(${target} PRIVATE -Wno-error=array-bounds -Wno-error=stringop-overflow
                               -Wno-error=stringop-overread -Wno-error=restrict)
    endif()
endfunction()

function(orvanel_speed_up_build)
    orvanel_targets_in(${CMAKE_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
        list(LENGTH sources source_count)
        set(unity OFF)
        set(units ${source_count})
        if(ORVANEL_UNITY AND source_count GREATER 1 AND NOT target IN_LIST ORVANEL_UNITY_CLASHES)
            set(unity ON)
            math(EXPR units "(${source_count} + ${ORVANEL_UNITY_BATCH_SIZE} - 1) / ${ORVANEL_UNITY_BATCH_SIZE}")
        endif()
        # A header compiled once pays back only over several units.
        if(ORVANEL_PCH AND units GREATER_EQUAL ORVANEL_PCH_MIN_UNITS)
            orvanel_precompile_headers(${target})
        endif()
        if(unity)
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ORVANEL_UNITY_BATCH_SIZE})
            # g++ takes a source included by the batch for a header and warns about its
            # file-local types in coroutine frames.
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
    endforeach()
endfunction()
