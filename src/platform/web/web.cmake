# The browser build (Emscripten, the `web` preset): the page's backend, and the program linked
# into build/web/site/ with the page, its script and the shipped data files.

set(VORBALIX_WEB_DATA "${PROJECT_SOURCE_DIR}/build/release/data"
    CACHE PATH "The data files of a native build, shipped with the page")
set(VORBALIX_WEB_SITE ${PROJECT_BINARY_DIR}/site)
set(web_dir ${CMAKE_CURRENT_LIST_DIR})

vorbalix_library(vorbalix_platform_web
  ${web_dir}/web_backend.cpp
  ${web_dir}/web_audio.cpp
  ${web_dir}/web_keys.cpp
  ${web_dir}/web_watch.cpp)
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

# vorbalix_web_link(<target> <environment>): links a program of the browser build to run in
# `environment` (web, node). The game throws to end a run (the preset compiles with
# -fexceptions), and its waits sleep through the event loop.
function(vorbalix_web_link target environment)
  set_target_properties(${target} PROPERTIES SUFFIX .js)
  target_link_options(${target} PRIVATE -fexceptions -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
                      -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=${environment})
endfunction()

set(web_data_files ${VORBALIX_SHIPPED_DATA})

# vorbalix_web_program(<target>): the program as the page's vorbalix.js, vorbalix.wasm and
# vorbalix.data (the data files, found at the install path the program looks in last), beside
# index.html.
function(vorbalix_web_program target)
  target_link_libraries(vorbalix_app PUBLIC vorbalix_platform_web)
  target_compile_definitions(vorbalix_app PRIVATE VORBALIX_HAVE_WEB=1)
  set(preload)
  set(data_paths)
  foreach(name ${web_data_files})
    list(APPEND preload "SHELL:--preload-file ${VORBALIX_WEB_DATA}/${name}@${VORBALIX_DATADIR}/${name}")
    list(APPEND data_paths ${VORBALIX_WEB_DATA}/${name})
  endforeach()
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORBALIX_WEB_SITE}
                        LINK_DEPENDS "${web_dir}/page.js;${web_dir}/replays.js;${web_dir}/hall.js;${web_dir}/web_files.js;${data_paths}")
  vorbalix_web_link(${target} web)
  target_link_options(${target} PRIVATE -lidbfs.js -sFORCE_FILESYSTEM=1 --pre-js ${web_dir}/page.js
                      "SHELL:--pre-js ${web_dir}/replays.js" "SHELL:--pre-js ${web_dir}/hall.js"
                      --js-library ${web_dir}/web_files.js ${preload})

  # The verifier as WebAssembly under node on the real files (tests/web/replays.test.js compares
  # its answers with the native program's).
  add_executable(vorbalix-verify ${PROJECT_SOURCE_DIR}/tests/web/verify_main.cpp)
  target_link_libraries(vorbalix-verify PRIVATE vorbalix_replay vorbalix_warnings)
  target_compile_definitions(vorbalix-verify PRIVATE VORBALIX_VERSION="${PROJECT_VERSION}")
  vorbalix_web_link(vorbalix-verify node)
  target_link_options(vorbalix-verify PRIVATE -sNODERAWFS=1
                      --js-library ${PROJECT_SOURCE_DIR}/tests/web/verify_files.js)
  set_target_properties(vorbalix-verify PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/tests/web/verify_files.js)

  set(site_files index.html keys.html page.css replays.css manifest.json)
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
