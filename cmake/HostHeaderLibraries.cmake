# The header-only libraries for the Windows build. Debian's packages of them are the same for every
# target, so their CMake packages are found on the build machine. Their targets name the build
# machine's /usr/include, whose C library headers would shadow MinGW's; each target is given
# instead a folder of its own that holds links to just that library's headers.
find_package(CLI11 CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_package(nlohmann_json 3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
# toml11's version file refuses a build whose pointers differ from the build machine's, which
# cannot matter for headers alone: it is asked with the build machine's width.
function(find_toml11)
  set(CMAKE_SIZEOF_VOID_P 8)
  find_package(toml11 3 CONFIG REQUIRED NO_CMAKE_FIND_ROOT_PATH)
endfunction()
find_toml11()

function(use_only_own_headers target)
  set(folder ${CMAKE_BINARY_DIR}/host-headers/${target})
  string(REPLACE "::" "/" folder ${folder})
  file(MAKE_DIRECTORY ${folder})
  get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
  list(REMOVE_DUPLICATES includes)
  foreach(name IN LISTS ARGN)
    foreach(include IN LISTS includes)
      if(EXISTS ${include}/${name} AND NOT EXISTS ${folder}/${name})
        file(CREATE_LINK ${include}/${name} ${folder}/${name} SYMBOLIC)
      endif()
    endforeach()
    if(NOT EXISTS ${folder}/${name})
      message(FATAL_ERROR "${target}: ${name} not found in ${includes}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${folder})
endfunction()

use_only_own_headers(CLI11::CLI11 CLI)
use_only_own_headers(nlohmann_json::nlohmann_json nlohmann)
use_only_own_headers(toml11::toml11 toml.hpp toml)
