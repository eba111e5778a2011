# Game frames per second of wall time on the headless platform, beside a baseline that only
# redraws the whole maze once per frame.
if(benchmark_FOUND AND NOT VORBALIX_WEB)
  add_executable(bench_frames ${CMAKE_CURRENT_LIST_DIR}/frames_bench.cpp)
  target_link_libraries(bench_frames PRIVATE vorbalix_game benchmark::benchmark vorbalix_warnings)
endif()

# The same game frames counted by a plain program (no Google Benchmark), native and, in the
# browser build, as WebAssembly under node (bench/web.sh builds it there and runs both).
add_executable(bench_frames_count ${CMAKE_CURRENT_LIST_DIR}/frames_main.cpp)
target_link_libraries(bench_frames_count PRIVATE vorbalix_game vorbalix_warnings)
if(VORBALIX_WEB)
  set_target_properties(bench_frames_count PROPERTIES EXCLUDE_FROM_ALL ON)
  vorbalix_web_link(bench_frames_count node)
endif()
