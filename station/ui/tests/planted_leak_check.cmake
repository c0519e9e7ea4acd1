# Runs the planted-leak program (PROGRAM) with the sanitizers' options of the test run and
# passes only when LeakSanitizer failed that run and reported the planted block with the
# function and file that leaked it: a suppression that hides leaks under the event loop, or
# leak checking switched off, fails this test.
if(NOT "$ENV{LSAN_OPTIONS}" MATCHES "suppressions=")
    message(FATAL_ERROR "LSAN_OPTIONS names no suppressions file: run under the sanitize test preset")
endif()
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE report)
message("${report}")
if(result EQUAL 0)
    message(FATAL_ERROR "the run with the planted leak ended as a success")
endif()
set(frame "[^\n]*\n")
if(NOT report MATCHES "Direct leak of 4242 byte\\(s\\) in 1 object\\(s\\) allocated from:\n${frame} +#1 [^\n]* in [^\n]*PlantLeak[^\n]*planted_leak\\.cpp")
    message(FATAL_ERROR "the planted leak of 4242 bytes is not reported from PlantLeak in planted_leak.cpp")
endif()
