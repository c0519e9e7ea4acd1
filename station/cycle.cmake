# Test cycle, handset checks, write modes and result records: sources of station_sequence
# and their tests.
target_sources(station_sequence PRIVATE
    cycle_state.cpp
    date_time.cpp
    local_store.cpp
    meid_text.cpp
    result_file.cpp)
target_link_libraries(station_sequence PUBLIC station_config station_ui identifiers)

if(BUILD_TESTING)
    meid_test(station_records_tests
        SOURCES tests/result_file_test.cpp tests/local_store_test.cpp
        LIBS station_sequence)
endif()
