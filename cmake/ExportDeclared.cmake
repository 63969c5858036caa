# Limits the dynamic symbols of a shared library to the functions its public header declares with
# the given export marker, through a linker version script generated from the header. Hidden
# visibility already keeps our own code in; this also keeps out what the standard library's
# headers would otherwise export (inline variables such as std::piecewise_construct).
#
# On Windows the marker is dllexport while the library is built, so that exactly the declared
# functions leave the DLL, and --kill-at gives them their plain names (GetVariable_Tamrix, not
# GetVariable_Tamrix@8). The import library the linker writes then has the plain names too, which
# a client compiled against the header, whose calls name the decorated stdcall symbols, cannot
# link to. It is written again from the exports the linker lists: decorated symbols that import
# the plain names.
function(export_only_declared target header marker)
  if(WIN32)
    set(listed "${CMAKE_CURRENT_BINARY_DIR}/${target}-exports.def")
    target_link_options(${target} PRIVATE -Wl,--kill-at "-Wl,--output-def,${listed}")
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DDLLTOOL=${CMAKE_DLLTOOL} -DEXPORTS=${listed}
              -DDLL=$<TARGET_FILE_NAME:${target}> -DIMPORT_LIBRARY=$<TARGET_LINKER_FILE:${target}>
              -P ${PROJECT_SOURCE_DIR}/cmake/StdcallImportLibrary.cmake
      VERBATIM)
    return()
  endif()
  file(STRINGS "${header}" declarations REGEX "^${marker} ")
  string(ASCII 59 semicolon)
  set(body "")
  foreach(line IN LISTS declarations)
    # A function is named just before its "("; a data object ("MARKER extern const T name;") just
    # before its ";".
    string(REGEX MATCH "([A-Za-z_][A-Za-z0-9_]*)\\(" match "${line}")
    if(NOT match)
      string(REGEX MATCH "^${marker} extern [^(]* ([A-Za-z_][A-Za-z0-9_]*)${semicolon}" match "${line}")
    endif()
    if(match)
      string(APPEND body "    ${CMAKE_MATCH_1}${semicolon}\n")
    endif()
  endforeach()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}.map")
  file(WRITE "${script}" "{\n  global:\n${body}  local:\n    *${semicolon}\n}${semicolon}\n")
  target_link_options(${target} PRIVATE "-Wl,--version-script=${script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${header}")
endfunction()
