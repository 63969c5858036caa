# What `cmake --install` puts where in the Windows build, and the ZIP that `cpack` (or the
# package target) makes of the same tree, tamrix-<version>-win32.zip:
#   bin/       CommTamrix.dll, Tamrix.dll, tamrix.exe, and TamrixCom.dll (tamrixcom/)
#   bin/xql/   the stand-in network DLLs, in the layout VRN_INSTALL_DIR and VRN_ZPK_DIR expect
#              (installed from sim/xql/)
#   include/   the public headers, with the automation server's (tamrixcom/)
#   lib/       the import libraries, libCommTamrix.dll.a and libTamrix.dll.a
#   examples/  the examples for Windows clients, from the source tree's examples/
install(TARGETS commtamrix tamrix tamrix-cli
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${TAMRIX_INSTALLED_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/examples)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)
else()
  install(DIRECTORY DESTINATION examples)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tamrix)
set(CPACK_PACKAGE_VENDOR "M7Q drive tools")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Libraries and tool for setting up M7Q servo drives")
# Kept apart for the tests too: including CPack leaves CPACK_PACKAGE_FILE_NAME set to the source
# package's name.
set(TAMRIX_WINDOWS_PACKAGE tamrix-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_FILE_NAME ${TAMRIX_WINDOWS_PACKAGE})
# Only what the rules above install: not the native simulator the tests build beside.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
