# The platform's screens and captures: the pieces alone, then the programs in a real window under
# Xvfb and a real terminal under tmux. Included at the end of the top folder, once the test
# support and the programs exist.
if(NOT BUILD_TESTING)
  return()
endif()
find_package(GTest REQUIRED)
find_package(X11 REQUIRED)
include(GoogleTest)
set(PLATFORM_TEST_DIR ${CMAKE_SOURCE_DIR}/tests/platform)

# A program that shows a fixed, colourful frame through the platform until a key is pressed.
add_executable(screen_probe ${PLATFORM_TEST_DIR}/screen_probe.cpp)
target_link_libraries(screen_probe PRIVATE facetor_platform)

file(GLOB PLATFORM_TESTS CONFIGURE_DEPENDS ${PLATFORM_TEST_DIR}/*_test.cpp)
add_executable(tests_platform ${PLATFORM_TESTS} ${PLATFORM_TEST_DIR}/processes.cpp
                              ${PLATFORM_TEST_DIR}/decode.cpp ${PLATFORM_TEST_DIR}/x_close.cpp)
target_link_libraries(tests_platform PRIVATE
  facetor_platform test_support GTest::gtest_main GIF::GIF PNG::PNG X11::X11)
add_dependencies(tests_platform screen_probe facetor_demo)
gtest_discover_tests(tests_platform TEST_PREFIX "tests_platform." DISCOVERY_TIMEOUT 60)
