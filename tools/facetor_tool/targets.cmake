# facetor_tool and its tests. Included from this folder's CMakeLists.txt.
set(FACETOR_TOOL_DIR ${CMAKE_CURRENT_LIST_DIR})
# A tool for the desk: nothing of it belongs in a WebAssembly build. Defined once, even when a
# developer build injects it beside the top-level add_subdirectory.
if(EMSCRIPTEN OR TARGET facetor_tool)
  return()
endif()
find_package(assimp QUIET)
find_package(meshoptimizer QUIET)
if(NOT assimp_FOUND OR NOT meshoptimizer_FOUND)
  message(WARNING "facetor_tool needs libassimp-dev and libmeshoptimizer-dev "
                  "(scripts/install-deps installs them); it is left out of this build")
  return()
endif()

add_executable(facetor_tool
  ${FACETOR_TOOL_DIR}/main.cpp
  ${FACETOR_TOOL_DIR}/analysis.cpp
  ${FACETOR_TOOL_DIR}/bounds.cpp
  ${FACETOR_TOOL_DIR}/check_commands.cpp
  ${FACETOR_TOOL_DIR}/cli.cpp
  ${FACETOR_TOOL_DIR}/convert_command.cpp
  ${FACETOR_TOOL_DIR}/fit.cpp
  ${FACETOR_TOOL_DIR}/frame_sim.cpp
  ${FACETOR_TOOL_DIR}/import.cpp
  ${FACETOR_TOOL_DIR}/mesh.cpp
  ${FACETOR_TOOL_DIR}/object_scan.cpp
  ${FACETOR_TOOL_DIR}/object_write.cpp
  ${FACETOR_TOOL_DIR}/program_runs.cpp
  ${FACETOR_TOOL_DIR}/progress.cpp
  ${FACETOR_TOOL_DIR}/reduce.cpp
  # The loader's own reading steps, so that check reads files exactly as the programs do.
  ${CMAKE_SOURCE_DIR}/object/object_file.cpp)
target_link_libraries(facetor_tool PRIVATE facetor_runtime assimp::assimp
                                            meshoptimizer::meshoptimizer)
# check runs the programs found beside it.
add_dependencies(facetor_tool facetor facetor_flat facetor_demo)

if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB FACETOR_TOOL_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/tool/*_test.cpp)
  add_executable(tests_tool ${FACETOR_TOOL_TESTS} ${CMAKE_SOURCE_DIR}/tests/tool/tool_support.cpp)
  target_link_libraries(tests_tool PRIVATE test_support GTest::gtest_main)
  add_dependencies(tests_tool facetor_tool facetor facetor_flat facetor_demo)
  gtest_discover_tests(tests_tool TEST_PREFIX "tests_tool." DISCOVERY_TIMEOUT 60)
endif()
