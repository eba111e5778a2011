# The level tool: packs the maze sources into levels.dat, checks it, unpacks it, builds colors.dat.
add_library(vorbalix_leveltool STATIC ${CMAKE_CURRENT_SOURCE_DIR}/levels/colorfile.cpp)
target_include_directories(vorbalix_leveltool PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vorbalix_leveltool PUBLIC vorbalix_mazesrc PRIVATE vorbalix_warnings)

add_executable(vorbalix-levels ${CMAKE_CURRENT_SOURCE_DIR}/levels/main.cpp)
target_link_libraries(vorbalix-levels PRIVATE vorbalix_leveltool vorbalix_warnings)
vorbalix_install_program(vorbalix-levels)
target_compile_definitions(vorbalix-levels PRIVATE VORBALIX_VERSION="${PROJECT_VERSION}")
