# Common settings for the project's own targets.

# Warnings for a target of ours (never for third-party code).
function(meid_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
        -Wcast-align -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
    if(MEID_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# A shared library that exports only the symbols named in its version script.
function(meid_shared_library target version_script)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${version_script})
    target_link_options(${target} PRIVATE -Wl,--version-script=${version_script})
    if(NOT MEID_SANITIZE)
        # Sanitizer runtimes come with the program, so only plain builds can insist.
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    meid_warnings(${target})
endfunction()

# A static library of ours; position independent so the shared libraries can carry it.
function(meid_static_library target)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    meid_warnings(${target})
endfunction()

# A GoogleTest executable registered with CTest.
function(meid_test target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    meid_warnings(${target})
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A libFuzzer target, run by CTest for a bounded time from its seed corpus in the tree
# (fuzz/corpus/<target>: valid inputs and every input that once found a fault), new inputs
# kept in the build folder, a crashing input written there as <target>-crash-<hash>. A
# second test runs each seed input once, so a fault found before stays mended.
function(meid_fuzzer target)
    cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_SECONDS)
        set(ARG_SECONDS 20)
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    meid_warnings(${target})
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${target}_corpus)
    set(seeds ${PROJECT_SOURCE_DIR}/fuzz/corpus/${target})
    if(NOT IS_DIRECTORY ${seeds})
        message(FATAL_ERROR "${target} has no seed corpus ${seeds}")
    endif()
    file(MAKE_DIRECTORY ${corpus})
    set(options -timeout=5 -rss_limit_mb=2048 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${target}-)
    add_test(NAME ${target} COMMAND ${target} -max_total_time=${ARG_SECONDS} ${options} ${corpus} ${seeds})
    add_test(NAME ${target}_seeds COMMAND ${target} -runs=0 ${options} ${seeds})
endfunction()
