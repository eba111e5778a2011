# The level editor: its changes, marks and files in-process, and whole sessions of the program.
vorbalix_tests(editor vorbalix_editor)
if(TARGET test_editor)
  add_dependencies(test_editor vorbalix vorbalix-edit vorbalix-levels vorbalix_data)
  target_compile_definitions(test_editor PRIVATE
    VORBALIX_EXE="$<TARGET_FILE:vorbalix>"
    VORBALIX_EDIT_EXE="$<TARGET_FILE:vorbalix-edit>"
    VORBALIX_LEVELS_TOOL="$<TARGET_FILE:vorbalix-levels>")
endif()
