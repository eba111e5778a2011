# The game program in a real window: start time, key latency, processor time while waiting, memory.
if(TARGET vorbalix_app AND TARGET vorbalix_platform_sdl)
  # The game with the window's measuring hooks set from its command line.
  add_executable(vorbalix_measured ${CMAKE_CURRENT_LIST_DIR}/measured_game.cpp)
  target_link_libraries(vorbalix_measured PRIVATE vorbalix_app vorbalix_warnings)

  add_executable(bench_game ${CMAKE_CURRENT_LIST_DIR}/game_bench.cpp)
  target_include_directories(bench_game PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_game PRIVATE vorbalix_warnings)
  add_dependencies(bench_game vorbalix_measured)
  if(TARGET vorbalix_data)
    add_dependencies(bench_game vorbalix_data)
  endif()
  target_compile_definitions(bench_game PRIVATE VORBALIX_EXE="$<TARGET_FILE:vorbalix_measured>"
                             VORBALIX_DATA="${PROJECT_BINARY_DIR}/data")
endif()
