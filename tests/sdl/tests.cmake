# The SDL backend: unit tests of its pure parts, and a smoke test of the real window under Xvfb.
if(TARGET vorbalix_platform_sdl)
  # A small program on the backend that the smoke test drives with xdotool.
  add_executable(sdl_echo ${CMAKE_CURRENT_LIST_DIR}/sdl_echo.cpp)
  target_link_libraries(sdl_echo PRIVATE vorbalix_platform_sdl vorbalix_warnings)

  file(GLOB sdl_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  add_executable(test_sdl ${sdl_test_sources})
  target_link_libraries(test_sdl PRIVATE vorbalix_test_support vorbalix_platform_sdl
                        vorbalix_warnings)
  add_dependencies(test_sdl sdl_echo vorbalix)
  target_compile_definitions(test_sdl PRIVATE SDL_ECHO_EXE="$<TARGET_FILE:sdl_echo>"
                             VORBALIX_EXE="$<TARGET_FILE:vorbalix>")
  gtest_discover_tests(test_sdl
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ${VORBALIX_TEST_PROPERTIES})
endif()
