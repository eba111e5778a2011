# The game program in a real window: start time, key latency, processor time while waiting, memory.
if(TARGET vorbalix)
  add_executable(bench_game ${CMAKE_CURRENT_LIST_DIR}/game_bench.cpp)
  target_include_directories(bench_game PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_game PRIVATE vorbalix_warnings)
  add_dependencies(bench_game vorbalix)
  if(TARGET vorbalix_data)
    add_dependencies(bench_game vorbalix_data)
  endif()
  target_compile_definitions(bench_game PRIVATE VORBALIX_EXE="$<TARGET_FILE:vorbalix>"
                             VORBALIX_DATA="${PROJECT_BINARY_DIR}/data")
endif()
