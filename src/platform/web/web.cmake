# The browser build (Emscripten, the `web` preset): the page's backend, and the program linked
# into build/web/site/ with the page, its script and the shipped data files.

set(VORBALIX_WEB_DATA "${PROJECT_SOURCE_DIR}/build/release/data"
    CACHE PATH "The data files of a native build, shipped with the page")
set(VORBALIX_WEB_SITE ${PROJECT_BINARY_DIR}/site)
set(web_dir ${CMAKE_CURRENT_LIST_DIR})

vorbalix_library(vorbalix_platform_web
  ${web_dir}/web_backend.cpp
  ${web_dir}/web_audio.cpp
  ${web_dir}/web_keys.cpp)
target_link_libraries(vorbalix_platform_web PUBLIC vorbalix_platform)

# CLI11 is header-only: its headers from the host, through a folder that holds nothing else, so
# that no other host header comes in instead of Emscripten's own.
find_path(VORBALIX_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
set(cli11_dir ${CMAKE_CURRENT_BINARY_DIR}/cli11)
file(MAKE_DIRECTORY ${cli11_dir})
file(CREATE_LINK ${VORBALIX_CLI11_INCLUDE}/CLI ${cli11_dir}/CLI SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${cli11_dir})

# The game throws to end a run (the preset compiles with -fexceptions), and its waits sleep
# through the browser's event loop.
set(vorbalix_web_link -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)

set(web_data_files ${VORBALIX_SHIPPED_DATA})

# vorbalix_web_program(<target>): the program as the page's vorbalix.js, vorbalix.wasm and
# vorbalix.data (the data files, found at the install path the program looks in last), beside
# index.html; and the frame counter of the benchmarks for node.
function(vorbalix_web_program target)
  target_link_libraries(vorbalix_app PUBLIC vorbalix_platform_web)
  target_compile_definitions(vorbalix_app PRIVATE VORBALIX_HAVE_WEB=1)
  set(preload)
  set(data_paths)
  foreach(name ${web_data_files})
    list(APPEND preload "SHELL:--preload-file ${VORBALIX_WEB_DATA}/${name}@${VORBALIX_DATADIR}/${name}")
    list(APPEND data_paths ${VORBALIX_WEB_DATA}/${name})
  endforeach()
  set_target_properties(${target} PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${VORBALIX_WEB_SITE}
                        LINK_DEPENDS "${web_dir}/page.js;${web_dir}/web_files.js;${data_paths}")
  target_link_options(${target} PRIVATE ${vorbalix_web_link} -sENVIRONMENT=web -lidbfs.js
                      -sFORCE_FILESYSTEM=1 --pre-js ${web_dir}/page.js
                      --js-library ${web_dir}/web_files.js ${preload})

  # The game frames of bench/frames_main.cpp as WebAssembly under node (bench/web.sh).
  add_executable(bench_frames_count ${PROJECT_SOURCE_DIR}/bench/frames_main.cpp)
  target_link_libraries(bench_frames_count PRIVATE vorbalix_game vorbalix_warnings)
  set_target_properties(bench_frames_count PROPERTIES SUFFIX .js EXCLUDE_FROM_ALL ON)
  target_link_options(bench_frames_count PRIVATE ${vorbalix_web_link} -sENVIRONMENT=node)

  set(site_files index.html keys.html page.css manifest.json)
  set(outputs)
  foreach(name ${site_files})
    add_custom_command(OUTPUT ${VORBALIX_WEB_SITE}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/${name} ${VORBALIX_WEB_SITE}/${name}
                       DEPENDS ${web_dir}/${name})
    list(APPEND outputs ${VORBALIX_WEB_SITE}/${name})
  endforeach()
  add_custom_command(OUTPUT ${VORBALIX_WEB_SITE}/icon.png
                     COMMAND ${CMAKE_COMMAND} -E copy ${VORBALIX_WEB_DATA}/../icons/32x32/${VORBALIX_APP_ID}.png
                             ${VORBALIX_WEB_SITE}/icon.png
                     DEPENDS ${VORBALIX_WEB_DATA}/../icons/32x32/${VORBALIX_APP_ID}.png)
  # The home screen's icons of the manifest.
  foreach(size 192 512)
    set(icon ${VORBALIX_WEB_DATA}/../icons/${size}x${size}/${VORBALIX_APP_ID}.png)
    add_custom_command(OUTPUT ${VORBALIX_WEB_SITE}/icon-${size}.png
                       COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${VORBALIX_WEB_SITE}/icon-${size}.png
                       DEPENDS ${icon})
    list(APPEND outputs ${VORBALIX_WEB_SITE}/icon-${size}.png)
  endforeach()
  # The service worker, last: its cache is named by a hash of every other file of the site.
  add_custom_command(OUTPUT ${VORBALIX_WEB_SITE}/sw.js
                     COMMAND ${CMAKE_COMMAND} -DSITE=${VORBALIX_WEB_SITE} -P ${web_dir}/service_worker.cmake
                     DEPENDS ${target} ${outputs} ${VORBALIX_WEB_SITE}/icon.png ${web_dir}/sw.js.in
                             ${web_dir}/service_worker.cmake)
  add_custom_target(vorbalix_site ALL DEPENDS ${outputs} ${VORBALIX_WEB_SITE}/icon.png
                                              ${VORBALIX_WEB_SITE}/sw.js)
endfunction()

# clang (Emscripten's compiler) asks for braces that GCC does not in the sprite tables'
# aggregate initialisers.
target_compile_options(vorbalix_warnings INTERFACE -Wno-missing-braces)
