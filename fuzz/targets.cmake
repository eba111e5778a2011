# The libFuzzer targets, one for every input the game reads (pictures, palette, mazes, colour
# sets, score table, saved games) and one for the key scripts, each on the headless platform.
set(vorbalix_fuzzed_libraries
    vorbalix_platform vorbalix_screen vorbalix_dialog vorbalix_state vorbalix_slideshow
    vorbalix_draw vorbalix_records vorbalix_screens vorbalix_game)
# Coverage from the code under test, not only from the targets.
foreach(library ${vorbalix_fuzzed_libraries})
  target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()

add_library(vorbalix_fuzz_harness STATIC ${CMAKE_CURRENT_SOURCE_DIR}/harness.cpp)
target_link_libraries(vorbalix_fuzz_harness PUBLIC vorbalix_game PRIVATE vorbalix_warnings)
target_compile_options(vorbalix_fuzz_harness PRIVATE -fsanitize=fuzzer-no-link)

set(vorbalix_fuzz_targets)
foreach(name pcx palette levels colors scores games script)
  add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cpp)
  target_link_libraries(fuzz_${name} PRIVATE vorbalix_fuzz_harness vorbalix_warnings)
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  list(APPEND vorbalix_fuzz_targets fuzz_${name})
endforeach()
# `cmake --build build-fuzz --target vorbalix_fuzz` builds them all (run.sh does).
add_custom_target(vorbalix_fuzz DEPENDS ${vorbalix_fuzz_targets})
# The records' own target (top.dat, games.dat with its journal, levels.dat, colors.dat).
if(TARGET fuzz_records)
  add_dependencies(vorbalix_fuzz fuzz_records)
endif()
# The editor's maze sources.
if(TARGET fuzz_mazes)
  add_dependencies(vorbalix_fuzz fuzz_mazes)
endif()
# The program's settings file.
if(TARGET fuzz_settings)
  add_dependencies(vorbalix_fuzz fuzz_settings)
endif()
# The replay reader (a key script with the replay's own lines).
if(TARGET vorbalix_replay)
  add_executable(fuzz_replay ${CMAKE_CURRENT_SOURCE_DIR}/replay_fuzz.cpp)
  target_link_libraries(fuzz_replay PRIVATE vorbalix_fuzz_harness vorbalix_replay vorbalix_warnings)
  target_compile_options(fuzz_replay PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_replay PRIVATE -fsanitize=fuzzer)
  target_compile_options(vorbalix_replay PRIVATE -fsanitize=fuzzer-no-link)
  add_dependencies(vorbalix_fuzz fuzz_replay)
endif()
# The hall's submission reader.
if(TARGET fuzz_hall)
  add_dependencies(vorbalix_fuzz fuzz_hall)
endif()
