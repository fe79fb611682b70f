# Until the top-level CMakeLists.txt adds this folder, a developer build injects it:
#   cmake -S . -B build-tool -G Ninja \
#         -DCMAKE_PROJECT_Facetor_INCLUDE=$PWD/tools/facetor_tool/local-build.cmake
# The targets are defined once the top-level file has defined the engine and the test support.
set(FACETOR_TOOL_TARGETS ${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${FACETOR_TOOL_TARGETS})
