# The engine's levels (fast/): the level chosen for the run, which the platform's settings and
# every engine share, and the kernels of each level, which every engine flavour compiles with its
# own record. The one place of the build that knows x86: on x86-64 the SSE2, AVX2 and AVX-512
# levels are compiled, each file with its own instructions; every other target has the plain and
# the portable levels alone.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#if !defined(__x86_64__)
#error not x86-64
#endif
int main() { return 0; }
]] FACETOR_X86_LEVELS)

add_library(facetor_levels STATIC fast/level.cpp)
target_link_libraries(facetor_levels PUBLIC facetor_options)

set(LEVEL_SOURCES
  fast/table.cpp
  fast/portable/transform.cpp
  fast/portable/classify.cpp
  fast/portable/sort.cpp)

set(X86_LEVEL_SOURCES)
# The levels this build has, by their names in FACETOR_ENGINE_LEVEL.
set(FACETOR_ENGINE_LEVELS plain portable)
if(FACETOR_X86_LEVELS)
  list(APPEND FACETOR_ENGINE_LEVELS sse2 avx2 avx512)
  target_compile_definitions(facetor_levels PUBLIC FACETOR_X86_LEVELS=1)
  # One file a level, each with its level's instructions and nothing wider. The flags name what
  # fast/level.cpp tests the processor for.
  set(X86_LEVEL_FLAGS_sse2 -msse2)
  set(X86_LEVEL_FLAGS_avx2 -mavx2)
  set(X86_LEVEL_FLAGS_avx512 -mavx512f -mavx512bw -mavx512vl -mbmi2)
  foreach(level sse2 avx2 avx512)
    set_source_files_properties(fast/x86/${level}.cpp PROPERTIES
                                COMPILE_OPTIONS "${X86_LEVEL_FLAGS_${level}}")
    list(APPEND X86_LEVEL_SOURCES fast/x86/${level}.cpp)
  endforeach()
endif()
