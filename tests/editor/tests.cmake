# The level editor: its changes, marks and files in-process, and whole sessions of the program.
vorbalix_tests(editor vorbalix_editor)
if(TARGET test_editor)
  add_dependencies(test_editor vorbalix vorbalix-edit vorbalix-levels vorbalix_data)
  target_compile_definitions(test_editor PRIVATE
    VORBALIX_EXE="$<TARGET_FILE:vorbalix>"
    VORBALIX_EDIT_EXE="$<TARGET_FILE:vorbalix-edit>"
    VORBALIX_LEVELS_TOOL="$<TARGET_FILE:vorbalix-levels>")
endif()

# The editor in the real window under Xvfb, clicked with xdotool.
if(VORBALIX_SDL)
  add_executable(test_editor_window ${CMAKE_CURRENT_LIST_DIR}/window_main.cpp)
  target_link_libraries(test_editor_window PRIVATE GTest::gtest GTest::gtest_main vorbalix_warnings)
  add_dependencies(test_editor_window vorbalix-edit vorbalix_data)
  target_compile_definitions(test_editor_window PRIVATE
    VORBALIX_EDIT_EXE="$<TARGET_FILE:vorbalix-edit>"
    VORBALIX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VORBALIX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_editor_window DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180 ${VORBALIX_TEST_PROPERTIES})
endif()
# The round trip of the mazes fuzz target, run over its corpus as a unit test.
if(TARGET test_editor)
  target_include_directories(test_editor PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
endif()
