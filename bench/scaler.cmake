# One full redraw of the picture: our scaler beside SDL's software stretching for the same look.
if(benchmark_FOUND AND TARGET vorbalix_platform_sdl)
  add_executable(bench_scaler ${CMAKE_CURRENT_LIST_DIR}/scaler_bench.cpp)
  target_link_libraries(bench_scaler PRIVATE vorbalix_platform_sdl benchmark::benchmark
                        vorbalix_warnings)
endif()
