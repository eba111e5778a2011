# The check-code verifier, against the codes the completion screen really shows.
vorbalix_tests(code vorbalix_screen)
if(TARGET test_code)
  add_dependencies(test_code vorbalix vorbalix-code vorbalix-levels vorbalix_data)
  target_compile_definitions(test_code PRIVATE
    VORBALIX_EXE="$<TARGET_FILE:vorbalix>"
    VORBALIX_CODE_TOOL="$<TARGET_FILE:vorbalix-code>"
    VORBALIX_LEVELS_TOOL="$<TARGET_FILE:vorbalix-levels>"
    VORBALIX_VERSION="${PROJECT_VERSION}")
endif()
