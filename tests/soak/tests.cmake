# The soak: an automatic player runs many whole sessions of the real program headless.
add_library(vorbalix_soak_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/soak_script.cpp
  ${CMAKE_CURRENT_LIST_DIR}/child.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_dir.cpp)
target_include_directories(vorbalix_soak_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vorbalix_soak_support PUBLIC vorbalix_platform PRIVATE vorbalix_warnings)

# The program with a frame counter spliced in at link time (the game's code is not touched).
add_executable(soak_framecount ${CMAKE_CURRENT_LIST_DIR}/framecount_main.cpp)
target_link_libraries(soak_framecount PRIVATE vorbalix_app vorbalix_warnings)
foreach(symbol _ZN8platform5DelayEj _ZN8vorbalix10StartLevelEv _ZN8vorbalix4DrawEv
    _ZN8vorbalix8ThisGameEv _ZN8vorbalix15CongratulationsEv _ZN8vorbalix8SaveGameEs
    _ZN8vorbalix8LoadGameEs _ZN8vorbalix8SlidePCXEsPKPKcPssh _ZN8vorbalix15WriteScoreTableEv)
  target_link_options(soak_framecount PRIVATE "LINKER:--wrap=${symbol}")
endforeach()

add_executable(soak_runner ${CMAKE_CURRENT_LIST_DIR}/soak_runner.cpp)
target_link_libraries(soak_runner PRIVATE vorbalix_soak_support vorbalix_warnings)
add_dependencies(soak_runner vorbalix soak_framecount vorbalix-levels vorbalix_data)

add_executable(test_soak ${CMAKE_CURRENT_LIST_DIR}/soak_script_test.cpp)
target_link_libraries(test_soak PRIVATE vorbalix_soak_support vorbalix_test_support
  vorbalix_warnings)
gtest_discover_tests(test_soak DISCOVERY_TIMEOUT 60 PROPERTIES LABELS soak ${VORBALIX_TEST_PROPERTIES})

# The short soak of CI: two minutes of sessions, whatever build this is (a sanitizer build
# reports through the runs' stderr). tests/soak/soak.sh runs the long one.
add_test(NAME Soak.Short
  COMMAND soak_runner --exe $<TARGET_FILE:vorbalix> --counter $<TARGET_FILE:soak_framecount>
          --data ${PROJECT_BINARY_DIR}/data --level-tool $<TARGET_FILE:vorbalix-levels>
          --work ${CMAKE_CURRENT_BINARY_DIR}/soak-short --games 2000 --budget 120 --timeout 60)
set_tests_properties(Soak.Short PROPERTIES TIMEOUT 240 LABELS "soak;long")
