# Included by ctest before it runs the tests: lists a test program's cases and adds one ctest
# entry per test suite, named after the program's folder and the suite, which runs the suite's
# cases in one process. Set by the includer: EXE, FOLDER, TEST_ENV and SUITE_TIMEOUT, and LAUNCHER
# (empty, or a script the suite's command is run under).
execute_process(COMMAND "${EXE}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${EXE} could not list its tests (${result}):\n${listing}${errors}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    # A suite's line starts in the first column and ends with a dot (a typed or parameterised
    # suite adds a comment after it); its cases follow, indented.
    if(line MATCHES "^([^ #][^ ]*)\\.")
        set(suite "${CMAKE_MATCH_1}")
        add_test("${FOLDER}:${suite}" ${LAUNCHER} "${EXE}" "--gtest_filter=${suite}.*")
        set_tests_properties("${FOLDER}:${suite}" PROPERTIES ENVIRONMENT "${TEST_ENV}" TIMEOUT ${SUITE_TIMEOUT})
    endif()
endforeach()
