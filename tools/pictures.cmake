# The picture tool: draws palette.dat, the nine PCX pictures and the icon with the game's own
# screen library, font and sprites on the headless machine.
find_package(PNG REQUIRED)

add_library(vorbalix_picturetool STATIC ${CMAKE_CURRENT_LIST_DIR}/pictures/pcxwrite.cpp)
target_include_directories(vorbalix_picturetool PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vorbalix_picturetool PRIVATE vorbalix_platform vorbalix_warnings)

add_executable(vorbalix-pictures
  ${CMAKE_CURRENT_LIST_DIR}/pictures/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures/pages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures/art.cpp)
target_link_libraries(vorbalix-pictures PRIVATE
  vorbalix_picturetool vorbalix_draw vorbalix_screen vorbalix_platform vorbalix_warnings PNG::PNG)
