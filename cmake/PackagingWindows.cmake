# The zip a sysop unpacks on Windows (`cpack -G ZIP` in a Windows build):
# droptune.exe, the sysop guide as plain text with CR LF line ends so that
# any Windows editor shows it, and the example node's rule file.
set(droptune_readme_txt ${PROJECT_BINARY_DIR}/README.TXT)
file(READ ${PROJECT_SOURCE_DIR}/README.md droptune_readme)
string(REPLACE "\r\n" "\n" droptune_readme "${droptune_readme}")
string(REPLACE "\n" "\r\n" droptune_readme "${droptune_readme}")
file(WRITE ${droptune_readme_txt} "${droptune_readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)

install(FILES ${droptune_readme_txt} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/examples/node/DOORSYS.CFG DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME droptune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME droptune-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
