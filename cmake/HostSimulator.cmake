# The simulated drive the Windows tests talk to. m7q-sim is a Linux program: it serves a drive on
# a pseudo-terminal (which Wine maps to a COM port) or Ringlink nodes on loopback, so the Windows
# build needs a native one. TAMRIX_HOST_SIM names one that is already built (for example
# build/bin/m7q-sim); when it is empty, this build makes its own from the same source tree with
# the host's compiler, in host/ below the build directory, and TAMRIX_HOST_SIM names that one.
set(TAMRIX_HOST_SIM "" CACHE FILEPATH "A native (Linux) m7q-sim for the tests under Wine; empty: build one")

if(TAMRIX_HOST_SIM)
  if(NOT EXISTS "${TAMRIX_HOST_SIM}")
    message(FATAL_ERROR "TAMRIX_HOST_SIM names ${TAMRIX_HOST_SIM}, which does not exist")
  endif()
  # Something for the tests to depend on either way.
  add_custom_target(host_simulator)
  return()
endif()

include(ExternalProject)
set(host_directory ${CMAKE_BINARY_DIR}/host)
# A plain native configuration of this tree: no toolchain file reaches it, and only the simulator
# is built. The build step runs every time, so that a change to the simulator's source reaches
# the tests; Ninja finds nothing to do when there is none.
ExternalProject_Add(host_simulator
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${host_directory}
  PREFIX ${host_directory}/external
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DTAMRIX_BUILD_TESTS=OFF
    -DTAMRIX_BUILD_BENCH=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_directory} --target m7q-sim
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${host_directory}/bin/m7q-sim)
set(TAMRIX_HOST_SIM ${host_directory}/bin/m7q-sim)
