# Writes the import library of a DLL whose stdcall exports carry plain names: each function keeps
# its decorated symbol (_InitComPort@8), which is what a caller's compiler names, and imports the
# plain name (InitComPort). EXPORTS is the list the linker wrote with --output-def, whose lines
# read "    InitComPort = InitComPort@8 @13".
# Run as: cmake -DDLLTOOL=... -DEXPORTS=... -DDLL=... -DIMPORT_LIBRARY=... -P StdcallImportLibrary.cmake
file(STRINGS "${EXPORTS}" lines)
set(decorated "EXPORTS\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]+[A-Za-z_][A-Za-z0-9_]* = ([A-Za-z_][A-Za-z0-9_]*@[0-9]+)")
    string(APPEND decorated "    ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
    # A function of the C convention has no decoration to keep.
    string(APPEND decorated "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
set(definition "${EXPORTS}.decorated")
file(WRITE "${definition}" "${decorated}")
execute_process(
  COMMAND ${DLLTOOL} --kill-at --input-def ${definition} --dllname ${DLL}
          --output-lib ${IMPORT_LIBRARY}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} could not write ${IMPORT_LIBRARY}")
endif()
