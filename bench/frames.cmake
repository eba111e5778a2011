# Game frames per second of wall time on the headless platform, beside a baseline that only
# redraws the whole maze once per frame.
if(benchmark_FOUND)
  add_executable(bench_frames ${CMAKE_CURRENT_LIST_DIR}/frames_bench.cpp)
  target_link_libraries(bench_frames PRIVATE vorbalix_game benchmark::benchmark vorbalix_warnings)
endif()

# The same game frames counted by a plain program (no Google Benchmark), the native twin of the
# WebAssembly one the browser build makes (bench/web.sh).
add_executable(bench_frames_count ${CMAKE_CURRENT_LIST_DIR}/frames_main.cpp)
target_link_libraries(bench_frames_count PRIVATE vorbalix_game vorbalix_warnings)
