# The zip a sysop unpacks on Windows (`cpack -G ZIP` in a Windows build):
# the three programs, the guide for Windows sysops as plain text and the
# batch file, both with CR LF line ends (cmd.exe reads a batch file's labels
# wrong without them, and any Windows editor shows the guide), and the
# example node's rule file.
foreach(name README.TXT DROPDOOR.BAT)
  set(source ${PROJECT_SOURCE_DIR}/packaging/windows/${name})
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${PROJECT_BINARY_DIR}/${name} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  install(FILES ${PROJECT_BINARY_DIR}/${name} DESTINATION .)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/examples/node/DOORSYS.CFG DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME droptune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME droptune-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
