# The sprite contact sheet and the picture of the built-in maze screen, both as PNG files.
find_package(PNG REQUIRED)
add_executable(vorbalix-spritesheet ${CMAKE_CURRENT_LIST_DIR}/spritesheet.cpp)
target_link_libraries(vorbalix-spritesheet PRIVATE vorbalix_draw vorbalix_warnings PNG::PNG)

add_executable(vorbalix-mazeshot ${CMAKE_CURRENT_LIST_DIR}/mazeshot.cpp)
target_link_libraries(vorbalix-mazeshot PRIVATE vorbalix_draw vorbalix_platform vorbalix_warnings)
