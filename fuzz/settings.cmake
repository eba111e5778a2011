# Fuzzing the settings file: read, its problems told, the window's state written back.
add_executable(fuzz_settings ${CMAKE_CURRENT_SOURCE_DIR}/settings_fuzz.cpp)
target_link_libraries(fuzz_settings PRIVATE vorbalix_app vorbalix_warnings)
target_compile_options(fuzz_settings PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_settings PRIVATE -fsanitize=fuzzer)
# Coverage from the code under test, not only from the target.
target_compile_options(vorbalix_app PRIVATE -fsanitize=fuzzer-no-link)
