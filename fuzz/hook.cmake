# For a top level that does not add the fuzz folder itself: given as
# -DCMAKE_PROJECT_INCLUDE=fuzz/hook.cmake, it defines the fuzz targets once the top level is read.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${CMAKE_SOURCE_DIR}/fuzz/targets.cmake)
