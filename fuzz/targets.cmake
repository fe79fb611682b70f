# The fuzz targets: libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, clang only.
# The engine itself must carry the coverage instrumentation, so configure the whole tree with
#   -DCMAKE_CXX_COMPILER=clang++ -DFACETOR_SANITIZE=fuzzer-no-link,address,undefined
# (fuzz/run does this).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz targets need clang (libFuzzer); set CMAKE_CXX_COMPILER=clang++")
endif()
if(NOT FACETOR_SANITIZE MATCHES "fuzzer")
  message(WARNING "FACETOR_SANITIZE has no fuzzer-no-link: the engine gives the fuzzer no coverage")
endif()

set(FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(fuzz_support STATIC ${FUZZ_DIR}/support.cpp)
target_link_libraries(fuzz_support PUBLIC facetor_runtime)

# One fuzz target: the engine flavour it links against, its sources in this folder.
function(facetor_fuzz_target name engine)
  list(TRANSFORM ARGN PREPEND ${FUZZ_DIR}/ OUTPUT_VARIABLE sources)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${engine} fuzz_support)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# The loader with both capacities: 700 points, and 1200 in facetor_flat.
facetor_fuzz_target(fuzz_loader engine_demo loader_fuzz.cpp)
facetor_fuzz_target(fuzz_loader_flat engine_flat loader_fuzz.cpp)
facetor_fuzz_target(fuzz_flat_fill engine_demo flat_fill_fuzz.cpp)
facetor_fuzz_target(fuzz_gouraud_fill engine_demo gouraud_fill_fuzz.cpp)
# The pipeline once per program; FUZZ_HAS_FLAT tells whether the flavour has the flat fill.
foreach(flavour_flat demo:1 gouraud:0 flat:1)
  string(REPLACE ":" ";" pair ${flavour_flat})
  list(GET pair 0 flavour)
  list(GET pair 1 flat)
  facetor_fuzz_target(fuzz_pipeline_${flavour} engine_${flavour} pipeline_fuzz.cpp)
  target_compile_definitions(fuzz_pipeline_${flavour} PRIVATE FUZZ_HAS_FLAT=${flat})
endforeach()
