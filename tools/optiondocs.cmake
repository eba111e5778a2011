# The writer of the README's and the manual's option lists, from the option table of src/app.
add_executable(vorbalix-optiondocs ${CMAKE_CURRENT_LIST_DIR}/optiondocs.cpp)
target_link_libraries(vorbalix-optiondocs PRIVATE vorbalix_app vorbalix_warnings)
