# The game's data files, built from their readable sources into ${PROJECT_BINARY_DIR}/data
# (where the program's first run finds them when nothing is installed), and their installation.
set(VORBALIX_DATA_DIR ${PROJECT_BINARY_DIR}/data)
file(MAKE_DIRECTORY ${VORBALIX_DATA_DIR})

# The mazes: every source in data/levels, in the order of their file names; the packed file is
# checked against every rule the game relies on before the build goes on.
file(GLOB level_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/levels/*.txt)
list(SORT level_sources)
add_custom_command(
  OUTPUT ${VORBALIX_DATA_DIR}/levels.dat
  COMMAND vorbalix-levels pack ${level_sources} -o ${VORBALIX_DATA_DIR}/levels.dat
  COMMAND vorbalix-levels check ${VORBALIX_DATA_DIR}/levels.dat
  DEPENDS vorbalix-levels ${level_sources}
  COMMENT "Packing and checking the mazes"
  VERBATIM)

# The sources themselves go beside the data: the editor takes the mazes' titles from them.
set(maze_copies)
foreach(source ${level_sources})
  get_filename_component(name ${source} NAME)
  set(copy ${VORBALIX_DATA_DIR}/mazes/${name})
  add_custom_command(
    OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    DEPENDS ${source}
    VERBATIM)
  list(APPEND maze_copies ${copy})
endforeach()
install(FILES ${level_sources} DESTINATION ${VORBALIX_INSTALL_DATADIR}/mazes)

add_custom_command(
  OUTPUT ${VORBALIX_DATA_DIR}/colors.dat
  COMMAND vorbalix-levels colors ${CMAKE_CURRENT_SOURCE_DIR}/colors.txt
          -o ${VORBALIX_DATA_DIR}/colors.dat
  DEPENDS vorbalix-levels ${CMAKE_CURRENT_SOURCE_DIR}/colors.txt
  COMMENT "Building the wall colour sets"
  VERBATIM)

# The palette and the nine pictures, drawn by the game's own screen library and sprites.
set(picture_files ${VORBALIX_SHIPPED_DATA})
list(REMOVE_ITEM picture_files levels.dat colors.dat)
list(TRANSFORM picture_files PREPEND ${VORBALIX_DATA_DIR}/)
add_custom_command(
  OUTPUT ${picture_files}
  COMMAND vorbalix-pictures all ${VORBALIX_DATA_DIR}
  DEPENDS vorbalix-pictures
  COMMENT "Drawing the palette and the pictures"
  VERBATIM)

# The program's icons in the sizes of the desktop's hicolor theme: the hero from the sprite store.
set(VORBALIX_ICON_SIZES 16 32 48 64 128 256)
# vorbalix_icon(SIZE LIST): the SIZExSIZE icon drawn by the build, its path appended to LIST.
function(vorbalix_icon size list)
  set(icon ${PROJECT_BINARY_DIR}/icons/${size}x${size}/${VORBALIX_APP_ID}.png)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/icons/${size}x${size})
  add_custom_command(
    OUTPUT ${icon}
    COMMAND vorbalix-pictures icon ${icon} ${size}
    DEPENDS vorbalix-pictures
    COMMENT "Drawing the ${size}x${size} icon"
    VERBATIM)
  set(${list} ${${list}} ${icon} PARENT_SCOPE)
endfunction()

set(VORBALIX_ICONS)
foreach(size ${VORBALIX_ICON_SIZES})
  vorbalix_icon(${size} VORBALIX_ICONS)
  install(FILES ${PROJECT_BINARY_DIR}/icons/${size}x${size}/${VORBALIX_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The page's icons for a phone's home screen (build/web/site, the web app manifest): not installed.
foreach(size 192 512)
  vorbalix_icon(${size} VORBALIX_PAGE_ICONS)
endforeach()

set(VORBALIX_DATA_FILES ${VORBALIX_SHIPPED_DATA})
list(TRANSFORM VORBALIX_DATA_FILES PREPEND ${VORBALIX_DATA_DIR}/)
add_custom_target(vorbalix_data ALL DEPENDS ${VORBALIX_DATA_FILES} ${VORBALIX_ICONS} ${VORBALIX_PAGE_ICONS}
                                            ${maze_copies})

install(FILES ${VORBALIX_DATA_FILES} DESTINATION ${VORBALIX_INSTALL_DATADIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/${VORBALIX_APP_ID}.desktop
              ${CMAKE_CURRENT_SOURCE_DIR}/${VORBALIX_APP_ID}.Editor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/${VORBALIX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
