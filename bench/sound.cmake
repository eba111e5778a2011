# Short beeps in the --wav rendering: length and pitch measured in the samples.
add_executable(bench_sound ${CMAKE_CURRENT_LIST_DIR}/sound_bench.cpp)
target_include_directories(bench_sound PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_sound PRIVATE vorbalix_platform vorbalix_warnings)
