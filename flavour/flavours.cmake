# The programs' flavours of the engine, one row each: its name, the program, the program's steps
# in app/ (viewer or demo), the point capacity, the fills and the shade ramp. Each row builds the
# library engine_NAME from one source list, with flavour/flavour.h generated from the row;
# flavour_table (flavour/flavours.h) gives the whole table to code that knows every program (the
# tools); app/, web/, tests/, fuzz/ and bench/ find the flavours and their facts here:
#   FACETOR_FLAVOURS                 the names
#   FLAVOUR_<name>_PROGRAM, _STEPS   the program and its steps
#   FLAVOUR_<name>_FLAT, _GOURAUD    whether it has that fill (1 or 0)
set(ENGINE_SOURCES
  display/display.cpp
  display/vga_palette.cpp
  object/loader.cpp
  object/slots.cpp
  geometry/angles.cpp
  geometry/transform.cpp
  shading/light.cpp
  shading/classify.cpp
  shading/sort.cpp)
set(FLAT_SOURCES
  raster/flat_fill.cpp
  raster/draw_flat.cpp
  geometry/render_flat.cpp)
set(GOURAUD_SOURCES
  shading/vertex_normals.cpp
  raster/gouraud_fill.cpp
  raster/draw_gouraud.cpp
  geometry/render_gouraud.cpp)

set(FACETOR_FLAVOURS)
set(FACETOR_FLAVOUR_ROWS "")
function(facetor_flavour name program steps max_points fills ramp)
  set(sources ${ENGINE_SOURCES} ${LEVEL_SOURCES})
  set(flat 0)
  set(gouraud 0)
  if("flat" IN_LIST fills)
    set(flat 1)
    list(APPEND sources ${FLAT_SOURCES})
  endif()
  if("gouraud" IN_LIST fills)
    set(gouraud 1)
    list(APPEND sources ${GOURAUD_SOURCES})
  endif()

  # The header's values, as C++ spells them.
  set(FLAVOUR_PROGRAM ${program})
  set(FLAVOUR_MAX_POINTS ${max_points})
  set(FLAVOUR_VERTEX_NORMALS ${gouraud})
  set(truth false true)
  list(GET truth ${flat} FLAVOUR_FLAT)
  list(GET truth ${gouraud} FLAVOUR_GOURAUD)
  set(FLAVOUR_DEMO false)
  if(steps STREQUAL "demo")
    set(FLAVOUR_DEMO true)
  endif()
  set(FLAVOUR_GREY false)
  if(ramp STREQUAL "grey")
    set(FLAVOUR_GREY true)
  endif()
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/flavour.h.in
                 ${CMAKE_BINARY_DIR}/flavours/${name}/flavour/flavour.h @ONLY)

  add_library(engine_${name} STATIC ${sources})
  target_include_directories(engine_${name} PUBLIC ${CMAKE_BINARY_DIR}/flavours/${name})
  # The engine sees the platform's interface only: which platform a binary has is its own choice.
  target_link_libraries(engine_${name} PUBLIC facetor_object_file facetor_platform_interface
                                              facetor_runtime facetor_levels)
  # The x86 levels' files on their own, each with its own instructions (fast/levels.cmake), so
  # that their objects can be checked to share nothing with the rest of the engine.
  if(FACETOR_X86_LEVELS)
    add_library(engine_${name}_x86 OBJECT ${X86_LEVEL_SOURCES})
    target_include_directories(engine_${name}_x86 PRIVATE ${CMAKE_BINARY_DIR}/flavours/${name})
    target_link_libraries(engine_${name}_x86 PRIVATE facetor_levels facetor_runtime)
    target_sources(engine_${name} PRIVATE $<TARGET_OBJECTS:engine_${name}_x86>)
  endif()

  set(FACETOR_FLAVOUR_ROWS "${FACETOR_FLAVOUR_ROWS}    {\"${name}\", \"${program}\", ${max_points}, ${FLAVOUR_FLAT}, ${FLAVOUR_GOURAUD}, ${FLAVOUR_GREY}},\n" PARENT_SCOPE)
  set(FACETOR_FLAVOURS ${FACETOR_FLAVOURS} ${name} PARENT_SCOPE)
  set(FLAVOUR_${name}_PROGRAM ${program} PARENT_SCOPE)
  set(FLAVOUR_${name}_STEPS ${steps} PARENT_SCOPE)
  set(FLAVOUR_${name}_FLAT ${flat} PARENT_SCOPE)
  set(FLAVOUR_${name}_GOURAUD ${gouraud} PARENT_SCOPE)
endfunction()

#               name     program       steps   MaxPoints fills          shade ramp
facetor_flavour(demo     facetor_demo  demo    700       "flat;gouraud" colour)
facetor_flavour(gouraud  facetor       viewer  700       gouraud        colour)
facetor_flavour(flat     facetor_flat  viewer  1200      flat           grey)

# The whole table as C++, for the tools, which know every program.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/flavours/all/flavour/flavours.h CONTENT [[
// Every flavour of the engine, generated from the flavour table in flavour/flavours.cmake.
#pragma once

#include <string_view>

struct Flavour {
  const char* name;
  const char* program;
  int maxPoints;
  bool hasFlatFill, hasGouraudFill, greyRamp;
};

inline constexpr Flavour Flavours[] = {
@FACETOR_FLAVOUR_ROWS@};

// The point capacity of a program's object record; 0 for a name that is no program.
constexpr int MaxPointsOf(std::string_view program) {
  for (const Flavour& flavour : Flavours)
    if (program == flavour.program) return flavour.maxPoints;
  return 0;
}
]] @ONLY)
add_library(flavour_table INTERFACE)
target_include_directories(flavour_table INTERFACE ${CMAKE_BINARY_DIR}/flavours/all)
