# Test cycle, handset checks, write modes and result records: sources of station_sequence
# and their tests.
target_sources(station_sequence PRIVATE
    cycle_state.cpp
    date_time.cpp
    handset_checks.cpp
    local_store.cpp
    meid_text.cpp
    result_file.cpp
    result_table.cpp
    standalone_write.cpp
    step_text.cpp
    test_cycle.cpp)
target_link_libraries(station_sequence PUBLIC station_config station_ui identifiers handset instruments)

if(BUILD_TESTING)
    meid_test(station_records_tests
        SOURCES tests/result_file_test.cpp tests/local_store_test.cpp
        LIBS station_sequence)

    find_package(Qt6 REQUIRED COMPONENTS Test)
    # A whole station on the bench: the program's code with both simulators.
    add_library(station_bench STATIC tests/station_fixture.cpp)
    target_include_directories(station_bench PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(station_bench PUBLIC station_sequence station_test_support handset_sim_core supply_sim_core
                                               Qt6::Test)
    meid_warnings(station_bench)

    meid_test(station_cycle_tests SOURCES tests/cycle_test.cpp LIBS station_bench)
endif()
