# Given as -DCMAKE_PROJECT_INCLUDE=fuzz/hook.cmake (fuzz/run does), it defines the fuzz targets
# once the top level is read, unless the top level has already added the fuzz folder itself.
function(facetor_fuzz_hook)
  if(NOT TARGET fuzz_loader)
    include(${CMAKE_SOURCE_DIR}/fuzz/targets.cmake)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL facetor_fuzz_hook)
