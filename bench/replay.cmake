# Verifying replays: games per second on one core, beside the plain play of the same keys.
if(TARGET vorbalix_replay)
  add_executable(bench_replay ${CMAKE_CURRENT_LIST_DIR}/replay_bench.cpp)
  target_link_libraries(bench_replay PRIVATE vorbalix_replay vorbalix_warnings)
  if(TARGET vorbalix_data)
    add_dependencies(bench_replay vorbalix_data)
  endif()
  target_compile_definitions(bench_replay PRIVATE VORBALIX_DATA="${PROJECT_BINARY_DIR}/data"
    VORBALIX_VERSION="${PROJECT_VERSION}")
endif()
