# Crash safety: the real program killed right after a save, a score name, and during rebuilds.
add_executable(test_crash ${CMAKE_CURRENT_LIST_DIR}/crash_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stop_test.cpp)
target_link_libraries(test_crash PRIVATE vorbalix_soak_support vorbalix_records
  vorbalix_test_support vorbalix_warnings)
target_compile_definitions(test_crash PRIVATE
  VORBALIX_EXE="$<TARGET_FILE:vorbalix>" VORBALIX_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(test_crash vorbalix vorbalix_data)
gtest_discover_tests(test_crash DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 LABELS crash ${VORBALIX_TEST_PROPERTIES})
