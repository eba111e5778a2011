# The hall against its real process, on SQLite files and on a real PostgreSQL the tests start.
# The replays are games the real program plays; the real verifier proves them. A TEST-ONLY
# wrapper (standin_verifier.cpp) makes it misbehave for the tests of the pool's limits.
if(TARGET vorbalix-hall)
  find_package(SQLite3 REQUIRED)  # the tests write a database of an older schema themselves
  add_executable(hall_standin_verifier ${CMAKE_CURRENT_LIST_DIR}/standin_verifier.cpp)
  target_link_libraries(hall_standin_verifier PRIVATE vorbalix_warnings)
  target_compile_definitions(hall_standin_verifier PRIVATE VORBALIX_EXE="$<TARGET_FILE:vorbalix>")

  file(GLOB hall_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(test_hall ${hall_tests})
  target_link_libraries(test_hall PRIVATE vorbalix_hall vorbalix_test_support vorbalix_warnings
                        PkgConfig::HTTPLIB SQLite::SQLite3)
  target_compile_definitions(test_hall PRIVATE
    VORBALIX_BINARY_DIR="${PROJECT_BINARY_DIR}"
    VORBALIX_HALL_EXE="$<TARGET_FILE:vorbalix-hall>"
    VORBALIX_EXE="$<TARGET_FILE:vorbalix>"
    VORBALIX_LEVEL_TOOL="$<TARGET_FILE:vorbalix-levels>"
    VORBALIX_TEST_VERIFIER="$<TARGET_FILE:hall_standin_verifier>")
  add_dependencies(test_hall vorbalix-hall vorbalix vorbalix-levels hall_standin_verifier
                   vorbalix_data)
  gtest_discover_tests(test_hall DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS hall ${VORBALIX_TEST_PROPERTIES})
endif()
