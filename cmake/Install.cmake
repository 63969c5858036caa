# What `cmake --install` puts where: the libraries with their SONAMEs, their headers, a CMake
# package (find_package(Tamrix) gives Tamrix::tamrix, Tamrix::commtamrix, Tamrix::tamrixcom and
# Tamrix::tamrixrt), pkg-config files and the tools (the stand-in network libraries: sim/xql/).
include(CMakePackageConfigHelpers)

install(TARGETS commtamrix tamrix tamrixrt tamrixcom EXPORT TamrixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${TAMRIX_INSTALLED_HEADERS}
  ${PROJECT_SOURCE_DIR}/include/tamrixcom.h
  ${TAMRIXCOM_IDL_HEADER}
  ${PROJECT_SOURCE_DIR}/include/tamrixrt.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS tamrix-cli m7q-sim commtamrix-probe tamrixcom-register RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The tool's manual page and its bash completion, where man and bash-completion look for them.
install(FILES ${TAMRIX_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TAMRIX_BASH_COMPLETION} RENAME tamrix
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# The Python scripting client with its statuses; it finds libtamrixrt in <prefix>/lib from there.
if(TAMRIX_PYTHON_STATUSES)
  install(FILES ${PROJECT_SOURCE_DIR}/python/tamrixcom.py ${PROJECT_SOURCE_DIR}/python/example.py
    ${TAMRIX_PYTHON_STATUSES} DESTINATION ${CMAKE_INSTALL_DATADIR}/tamrix/python)
endif()
set(TAMRIX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tamrix)
install(EXPORT TamrixTargets NAMESPACE Tamrix:: DESTINATION ${TAMRIX_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TamrixConfig.cmake.in
  ${CMAKE_BINARY_DIR}/TamrixConfig.cmake INSTALL_DESTINATION ${TAMRIX_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/TamrixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/TamrixConfig.cmake ${CMAKE_BINARY_DIR}/TamrixConfigVersion.cmake
  DESTINATION ${TAMRIX_CMAKE_DIR})

file(RELATIVE_PATH PC_PREFIX_FROM_PCFILEDIR "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
foreach(package IN ITEMS tamrix commtamrix tamrixcom tamrixrt)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${package}.pc.in ${CMAKE_BINARY_DIR}/${package}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${package}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
