// The x86 intrinsics, for the files of the x86 levels, each compiled with its level's
// instructions (fast/levels.cmake). Intrinsics are always inlined, so none of them leaves a copy
// compiled for one level that the linker could hand to another.
#pragma once

// GCC 12 takes the undefined vectors inside some AVX-512 intrinsics for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
