# Start-up, shutdown, counters and the main window: sources of station_sequence, the MEID
# program, its installation into a station folder, and their tests.
target_sources(station_sequence PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/counters.cpp)
target_link_libraries(station_sequence PUBLIC station_config station_ui)

add_executable(MEID ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(MEID PRIVATE station_sequence SQL Textsub)
meid_warnings(MEID)
# The program finds libSQL.so and libTextsub.so beside itself in a station folder.
set_target_properties(MEID PROPERTIES INSTALL_RPATH "$ORIGIN")

# A station folder: the program, its two libraries and the main panel's Designer file.
install(TARGETS MEID SQL Textsub RUNTIME DESTINATION . LIBRARY DESTINATION .)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/ui/MEID.ui DESTINATION .)

if(BUILD_TESTING)
    include(${CMAKE_CURRENT_LIST_DIR}/tests/tests.cmake)
endif()
