# The browser's key names, checked natively: the rest of the page is tested in chromium
# (tests/web/*.test.js, run by ./build.sh test).
add_executable(test_web_keys ${CMAKE_CURRENT_LIST_DIR}/web_keys_test.cpp
               ${PROJECT_SOURCE_DIR}/src/platform/web/web_keys.cpp)
target_link_libraries(test_web_keys PRIVATE vorbalix_test_support vorbalix_warnings)
gtest_discover_tests(test_web_keys DISCOVERY_TIMEOUT 60 PROPERTIES ${VORBALIX_TEST_PROPERTIES})
