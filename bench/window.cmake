# The game's frames in the real window: pacing and processor time, beside relative pacing.
if(TARGET vorbalix_platform_sdl)
  add_executable(bench_window ${CMAKE_CURRENT_LIST_DIR}/window_bench.cpp)
  target_include_directories(bench_window PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_window PRIVATE vorbalix_game vorbalix_platform_sdl vorbalix_warnings)
endif()
