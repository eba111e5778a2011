# The Debian package, made by CPack from a build configured with VORBALIX_GAMES_LAYOUT and the
# prefix /usr (./build.sh deb): /usr/games/vorbalix, the data in /usr/share/games/vorbalix, the
# manual pages in section 6, the dependencies taken from the shared libraries the programs use.
if(VORBALIX_GAMES_LAYOUT)
  # Debian keeps the licence in copyright and wants a compressed changelog beside it.
  set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
  add_custom_command(
    OUTPUT ${changelog}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/changelog ${changelog}
    COMMAND gzip -9nf ${changelog}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
    COMMENT "Compressing the package changelog"
    VERBATIM)
  add_custom_target(vorbalix_changelog ALL DEPENDS ${changelog}.gz)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Each override there says why it is one.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vorbalix)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorbalix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vorbalix project")
set(CPACK_PACKAGE_CONTACT "The Vorbalix project <maintainers@vorbalix.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maze arcade game for the 320x200 VGA screen")
# CPack puts the summary first and indents these lines, with "." for the empty line.
set(CPACK_PACKAGE_DESCRIPTION "Steer the hero through the mazes, eat every dot and keep away
from the four monsters. Power pills make the monsters edible for a while, a
fruit comes and goes, and once per level a bonus item brings bombs, an extra
life, a freeze of the monsters or worse. The game speaks Russian, sounds like
a PC speaker and keeps its 4:3 pixels in a resizable window; it plays with
the keyboard or a gamepad.

The package also holds vorbalix-edit, the maze editor, vorbalix-levels, which
packs, unpacks and checks the mazes, and vorbalix-code, which checks the code
the game shows for a result.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vorbalix.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES /build/ /\\.git/)
include(CPack)
