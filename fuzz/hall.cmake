# Fuzzing the hall's submission reader: the body, the display name, the verifier's answer.
if(TARGET vorbalix_hall)
  add_executable(fuzz_hall ${CMAKE_CURRENT_SOURCE_DIR}/hall_fuzz.cpp)
  target_link_libraries(fuzz_hall PRIVATE vorbalix_hall vorbalix_warnings)
  target_compile_options(fuzz_hall PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_hall PRIVATE -fsanitize=fuzzer)
  target_compile_options(vorbalix_hall PRIVATE -fsanitize=fuzzer-no-link)
endif()
