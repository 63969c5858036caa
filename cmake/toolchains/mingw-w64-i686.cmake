# Cross build for 32-bit Windows with Debian's MinGW-w64 compilers (g++-mingw-w64-i686). The
# posix-threads variant of the compiler is the one whose standard library has std::thread and
# std::mutex; the win32 variant has neither.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TAMRIX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TAMRIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMRIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMRIX_MINGW_PREFIX}-windres)
# Doubles in SSE2 registers, as on x86-64: the x87 unit's 80-bit intermediates would round some
# conversions differently from the Linux build (0.49999999999999994 + 0.5 is 1 only in doubles).
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_AR ${TAMRIX_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TAMRIX_MINGW_PREFIX}-ranlib CACHE FILEPATH "")
# Writes the import libraries of the DLLs (cmake/StdcallImportLibrary.cmake).
set(CMAKE_DLLTOOL ${TAMRIX_MINGW_PREFIX}-dlltool CACHE FILEPATH "")

# Libraries and headers of the target come from the MinGW tree only; programs run on the build
# machine are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${TAMRIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
