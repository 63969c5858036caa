# The Python scripting client's statuses, made from the C header at build time
# (python/header_statuses.py): _tamrixcom_statuses.py in <build>/python, installed beside
# tamrixcom.py. Without an interpreter there is nothing to make them with, and the client is not
# installed.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  set(TAMRIX_PYTHON_STATUSES ${CMAKE_BINARY_DIR}/python/_tamrixcom_statuses.py)
  add_custom_command(OUTPUT ${TAMRIX_PYTHON_STATUSES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/python
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/python/header_statuses.py
            ${PROJECT_SOURCE_DIR}/include/tamrix.h ${TAMRIX_PYTHON_STATUSES}
    DEPENDS ${PROJECT_SOURCE_DIR}/include/tamrix.h ${PROJECT_SOURCE_DIR}/python/header_statuses.py
    COMMENT "Making the Python client's statuses from tamrix.h")
  add_custom_target(tamrixcom-python-statuses ALL DEPENDS ${TAMRIX_PYTHON_STATUSES})
else()
  message(STATUS "No Python interpreter: the Python client is not installed")
endif()
