# Fuzzing the editor's input: maze sources read, checked, painted and written back.
add_executable(fuzz_mazes ${CMAKE_CURRENT_SOURCE_DIR}/mazes_fuzz.cpp)
target_link_libraries(fuzz_mazes PRIVATE vorbalix_editor vorbalix_warnings)
target_compile_options(fuzz_mazes PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_mazes PRIVATE -fsanitize=fuzzer)
# Coverage from the code under test, not only from the target.
target_compile_options(vorbalix_mazesrc PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(vorbalix_editor PRIVATE -fsanitize=fuzzer-no-link)
