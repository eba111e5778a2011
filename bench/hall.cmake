# The hall under load (bench/hall.sh runs it against a real hall process).
if(TARGET vorbalix-hall)
  add_executable(bench_hall ${CMAKE_CURRENT_LIST_DIR}/hall_bench.cpp)
  target_link_libraries(bench_hall PRIVATE PkgConfig::HTTPLIB vorbalix_warnings)
endif()
