# The content tests: the level tool on shipped and broken files, the pictures and their encoder.
vorbalix_tests(content vorbalix_leveltool vorbalix_picturetool vorbalix_game vorbalix_dialog
               vorbalix_screen)
if(TARGET test_content)
  add_dependencies(test_content vorbalix-levels vorbalix-pictures vorbalix_data)
  target_compile_definitions(test_content PRIVATE
    VORBALIX_LEVELS_TOOL="$<TARGET_FILE:vorbalix-levels>"
    VORBALIX_PICTURES_TOOL="$<TARGET_FILE:vorbalix-pictures>")
endif()
