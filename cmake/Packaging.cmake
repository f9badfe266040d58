# Install rules for the manual pages and the documents, and the Debian
# package built from the same install tree with CPack (`cpack -G DEB` in a
# build directory).
include(GNUInstallDirs)

# Debian keeps manual pages and changelogs compressed; -n leaves the name and
# time out of the gzip header so the same file always gives the same bytes.
find_program(DROPTUNE_GZIP gzip REQUIRED)
function(droptune_gzip source target)
  set(compressed ${PROJECT_BINARY_DIR}/${target})
  get_filename_component(directory ${compressed} DIRECTORY)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND ${DROPTUNE_GZIP} -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    COMMENT "Compressing ${target}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER ${target} name)
  add_custom_target(droptune_gzip_${name} ALL DEPENDS ${compressed})
endfunction()

set(DROPTUNE_COMMANDS droptune droptune-door droptune-check)
foreach(command IN LISTS DROPTUNE_COMMANDS)
  droptune_gzip(${PROJECT_SOURCE_DIR}/man/${command}.1 man/${command}.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${command}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The package's copyright file, in Debian's machine-readable form, made from
# LICENSE so the two cannot differ.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(license_text "")
set(copyright_holder "")
foreach(line IN LISTS license_lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(copyright_holder ${CMAKE_MATCH_1})
  elseif(copyright_holder AND line STREQUAL "")
    string(APPEND license_text " .\n")
  elseif(copyright_holder)
    string(APPEND license_text " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" license_text "${license_text}")
file(WRITE ${PROJECT_BINARY_DIR}/doc/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: droptune\n"
     "\n"
     "Files: *\n"
     "Copyright: ${copyright_holder}\n"
     "License: Expat\n"
     "${license_text}")
droptune_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog doc/changelog.gz)

# The README as the package carries it: the example nodes where the package
# puts them, and a word that the scripts it names come with the source tree.
set(DROPTUNE_EXAMPLES /usr/share/doc/droptune/examples)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REGEX REPLACE "([^/a-z])examples/" "\\1${DROPTUNE_EXAMPLES}/" readme "${readme}")
string(REGEX REPLACE "^# droptune\n" "# droptune

This is the README of the droptune package. The example nodes it names are
in `${DROPTUNE_EXAMPLES}` (under `share/doc/droptune/examples` of the
prefix after `cmake --install`); the `scripts/` it names and the build steps
belong to the source tree, which the package does not hold.
" readme "${readme}")
file(WRITE ${PROJECT_BINARY_DIR}/doc/README.md "${readme}")

install(FILES ${PROJECT_BINARY_DIR}/doc/README.md ${PROJECT_BINARY_DIR}/doc/copyright
              ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# lintian's notes that stay, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME droptune)

# Where bash-completion looks for a command's completion when it is first
# typed; one script serves all three, so each name carries it.
foreach(command IN LISTS DROPTUNE_COMMANDS)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/bash-completion/droptune
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${command})
endforeach()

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
    "on the terminal while it works.\n"
    "\n"
    "droptune-door runs it before a door from one line of the BBS's door setup,\n"
    "showing nothing to the caller and logging one line per run. droptune-check\n"
    "shows what droptune would change and why, and warns of rule-file mistakes,\n"
    "without writing anything.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# bash-completion loads the completions installed above.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
# The dependencies come from the libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
