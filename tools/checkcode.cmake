# The check-code verifier: makes or checks the code of the completion screen.
add_executable(vorbalix-code ${CMAKE_CURRENT_SOURCE_DIR}/checkcode/main.cpp)
target_include_directories(vorbalix-code PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vorbalix-code PRIVATE vorbalix_platform vorbalix_warnings)
vorbalix_install_program(vorbalix-code)
target_compile_definitions(vorbalix-code PRIVATE VORBALIX_VERSION="${PROJECT_VERSION}")
