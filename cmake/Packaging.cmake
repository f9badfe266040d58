# Install rules for the manual page and README, and the Debian package built
# from the same install tree with CPack (`cpack -G DEB` in a build directory).
include(GNUInstallDirs)

# Debian keeps manual pages compressed; -n leaves the name and time out of the
# gzip header so the same page always gives the same bytes.
find_program(DROPTUNE_GZIP gzip REQUIRED)
set(droptune_man_source ${PROJECT_SOURCE_DIR}/man/droptune.1)
set(droptune_man_gz ${PROJECT_BINARY_DIR}/man/droptune.1.gz)
add_custom_command(
  OUTPUT ${droptune_man_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
  COMMAND ${DROPTUNE_GZIP} -9 -n -c ${droptune_man_source} > ${droptune_man_gz}
  DEPENDS ${droptune_man_source}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(droptune_manpage ALL DEPENDS ${droptune_man_gz})

install(FILES ${droptune_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME droptune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "droptune developers <dev@droptune.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rewrite the BBS drop file DOOR.SYS before a door runs")
set(CPACK_PACKAGE_DESCRIPTION
    "droptune reads the 52-line drop file DOOR.SYS that a bulletin-board system\n"
    "writes for a door program, realigns the lines after line 22 at the first\n"
    "line holding a date, applies the sysop's rewrite rules from DOORSYS.CFG and\n"
    "writes the file back in place, safely. It shows a banner and a progress row\n"
    "on the terminal while it works.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS dos2unix)
# The dependencies come from the libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
