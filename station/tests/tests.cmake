# Test helpers shared by the station's tests, and the tests of start-up, shutdown and the
# counters.
add_library(station_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/test_support.cpp)
target_include_directories(station_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(station_test_support PRIVATE MEID_UI_SOURCE="${CMAKE_CURRENT_LIST_DIR}/../ui/MEID.ui")
target_link_libraries(station_test_support PUBLIC station_ui GTest::gtest)
meid_warnings(station_test_support)

meid_test(station_startup_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp ${CMAKE_CURRENT_LIST_DIR}/counters_test.cpp
    LIBS station_sequence station_test_support)
