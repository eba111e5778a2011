# The check-code verifier, against the codes the completion screen really shows.
vorbalix_tests(checkcode vorbalix_screen)
if(TARGET test_checkcode)
  add_dependencies(test_checkcode vorbalix vorbalix-code vorbalix-levels vorbalix_data)
  target_compile_definitions(test_checkcode PRIVATE
    VORBALIX_EXE="$<TARGET_FILE:vorbalix>"
    VORBALIX_CODE_TOOL="$<TARGET_FILE:vorbalix-code>"
    VORBALIX_LEVELS_TOOL="$<TARGET_FILE:vorbalix-levels>"
    VORBALIX_VERSION="${PROJECT_VERSION}")
endif()
