# The damaged-files matrix: the real program over every data file and picture broken each way.
add_executable(test_damaged ${CMAKE_CURRENT_LIST_DIR}/damaged_test.cpp)
target_link_libraries(test_damaged PRIVATE vorbalix_soak_support vorbalix_screen
  vorbalix_test_support vorbalix_warnings)
target_compile_definitions(test_damaged PRIVATE
  VORBALIX_EXE="$<TARGET_FILE:vorbalix>" VORBALIX_BINARY_DIR="${PROJECT_BINARY_DIR}")
add_dependencies(test_damaged vorbalix vorbalix_data)
gtest_discover_tests(test_damaged DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300 LABELS damaged ${VORBALIX_TEST_PROPERTIES})
