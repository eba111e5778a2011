# The Debian packages, made by CPack from a build configured with VORBALIX_GAMES_LAYOUT and the
# prefix /usr (./build.sh deb), one binary package per install component: vorbalix (the game,
# its editor and tools, the data in /usr/share/games/vorbalix, manual pages in section 6) and,
# when the hall is built, vorbalix-hall (the server, its manual page in section 8, its systemd
# unit and the game page it serves). Their dependencies come from the shared libraries the
# programs use; the hall's also names the game's package of the same version, whose program is
# the hall's verifier.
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
  # Each package has its own copy in its own folder of /usr/share/doc.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog}.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorbalix COMPONENT game)
  if(TARGET vorbalix-hall)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${changelog}.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorbalix-hall COMPONENT hall)
  endif()
  # Each override there says why it is one.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vorbalix COMPONENT game)
  if(TARGET vorbalix-hall)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/hall-lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vorbalix-hall
            COMPONENT hall)
  endif()
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT game)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorbalix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vorbalix project")
set(CPACK_PACKAGE_CONTACT "The Vorbalix project <maintainers@vorbalix.org>")
# Each package's description: its summary line, then the rest, which CPack indents with "." for
# the empty line.
set(CPACK_DEBIAN_GAME_PACKAGE_NAME vorbalix)
set(CPACK_DEBIAN_GAME_DESCRIPTION "maze arcade game for the 320x200 VGA screen
Steer the hero through the mazes, eat every dot and keep away
from the four monsters. Power pills make the monsters edible for a while, a
fruit comes and goes, and once per level a bonus item brings bombs, an extra
life, a freeze of the monsters or worse. The game speaks Russian, sounds like
a PC speaker and keeps its 4:3 pixels in a resizable window; it plays with
the keyboard or a gamepad.

The package also holds vorbalix-edit, the maze editor, vorbalix-levels, which
packs, unpacks and checks the mazes, and vorbalix-code, which checks the code
the game shows for a result.")
set(CPACK_DEBIAN_HALL_PACKAGE_NAME vorbalix-hall)
set(CPACK_DEBIAN_HALL_DESCRIPTION "hall of fame server for the vorbalix maze game
A score server whose every entry is proven by its replay: it never takes a
score as sent, but plays the submitted replay again in the game's own verifier
(from the vorbalix package) and enters only what that replay scored. It serves
the game for the browser, the hall's pages in Russian and a JSON API, keeps
its table in SQLite or, shared by several servers, in PostgreSQL, and comes
with a sandboxed systemd unit, vorbalix-hall.service, not enabled by default.

vorbalix-hall send also sends a kept replay of the game to a hall.")
# The hall runs the game's verifier, which must play exactly as the hall's own build.
set(CPACK_DEBIAN_HALL_PACKAGE_DEPENDS "vorbalix (= ${PROJECT_VERSION})")
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(TARGET vorbalix-hall)
  set(CPACK_COMPONENTS_ALL game hall)
else()
  set(CPACK_COMPONENTS_ALL game)
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vorbalix.org/)
set(CPACK_DEBIAN_PACKAGE_SOURCE vorbalix)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES /build/ /\\.git/)
include(CPack)
