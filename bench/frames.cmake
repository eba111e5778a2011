# Game frames per second of wall time on the headless platform, beside a baseline that only
# redraws the whole maze once per frame.
if(benchmark_FOUND)
  add_executable(bench_frames ${CMAKE_CURRENT_LIST_DIR}/frames_bench.cpp)
  target_link_libraries(bench_frames PRIVATE vorbalix_game benchmark::benchmark vorbalix_warnings)
endif()
