# Fuzzing the records' input files: top.dat, games.dat and its journal, levels.dat, colors.dat.
add_executable(fuzz_records ${CMAKE_CURRENT_SOURCE_DIR}/records_fuzz.cpp)
target_link_libraries(fuzz_records PRIVATE vorbalix_screens vorbalix_warnings)
target_compile_options(fuzz_records PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_records PRIVATE -fsanitize=fuzzer)
# Coverage from the code under test, not only from the harness.
target_compile_options(vorbalix_records PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(vorbalix_screens PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(vorbalix_state PRIVATE -fsanitize=fuzzer-no-link)
