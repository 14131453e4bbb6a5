# Shared by the layer check's tests on small trees: CHECK names CheckLayers.cmake, WORK_DIR
# holds one tree per case.

# Runs the check on ${WORK_DIR}/<name>. `says` "" : the tree must pass; otherwise the check
# must refuse it and its output hold both `where` and `says`.
function(check_layer_case name where says)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR}/${name} -P ${CHECK}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(failure "")
    if(says STREQUAL "" AND NOT result EQUAL 0)
        set(failure "${name}: refused a sound tree:\n${output}")
    elseif(NOT says STREQUAL "")
        string(FIND "${output}" "${where}" at_where)
        string(FIND "${output}" "${says}" at_reason)
        if(result EQUAL 0 OR at_where LESS 0 OR at_reason LESS 0)
            set(failure "${name}: expected \"${says}\" for ${where}, got:\n${output}")
        endif()
    endif()
    if(failure)
        set(layer_case_failures ${layer_case_failures} "${failure}" PARENT_SCOPE)
    endif()
endfunction()

# Fails with every case that went wrong, else says `done`.
function(report_layer_cases done)
    if(layer_case_failures)
        list(JOIN layer_case_failures "\n" text)
        message(FATAL_ERROR "${text}")
    endif()
    message(STATUS "${done}")
endfunction()
