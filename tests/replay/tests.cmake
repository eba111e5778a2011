# The replays: the format and its reader, and the real program keeping and verifying them.
if(TARGET vorbalix_replay)
  # The program with a witness of each game's end and completion code, spliced in at link time.
  add_executable(replay_witness ${CMAKE_CURRENT_LIST_DIR}/witness_main.cpp)
  target_link_libraries(replay_witness PRIVATE vorbalix_app vorbalix_warnings)
  foreach(symbol _ZN8vorbalix4DrawEv _ZN8vorbalix15CongratulationsEv)
    target_link_options(replay_witness PRIVATE "LINKER:--wrap=${symbol}")
  endforeach()

  # The program with another game playing in the same directory, spliced in the same way.
  add_executable(replay_neighbour ${CMAKE_CURRENT_LIST_DIR}/neighbour_main.cpp)
  target_link_libraries(replay_neighbour PRIVATE vorbalix_app vorbalix_warnings)
  target_link_options(replay_neighbour PRIVATE "LINKER:--wrap=_ZN8vorbalix10SelectGameEh")

  file(GLOB replay_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(test_replay ${replay_tests})
  target_link_libraries(test_replay PRIVATE vorbalix_replay vorbalix_app vorbalix_soak_support
    vorbalix_test_support vorbalix_warnings)
  target_include_directories(test_replay PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../app)
  add_dependencies(test_replay vorbalix replay_witness replay_neighbour vorbalix-levels vorbalix_data)
  target_compile_definitions(test_replay PRIVATE
    VORBALIX_EXE="$<TARGET_FILE:vorbalix>"
    VORBALIX_WITNESS="$<TARGET_FILE:replay_witness>"
    VORBALIX_NEIGHBOUR="$<TARGET_FILE:replay_neighbour>"
    VORBALIX_LEVEL_TOOL="$<TARGET_FILE:vorbalix-levels>"
    VORBALIX_DATA_DIR="${PROJECT_BINARY_DIR}/data")
  gtest_discover_tests(test_replay DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 600 ${VORBALIX_TEST_PROPERTIES})
endif()
