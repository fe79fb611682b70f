// The x86-64 vector instructions beyond SSE2, the baseline: their intrinsics, the target the
// AVX-512 paths are compiled for, and whether the processor running the program has them. The
// fast paths that use AVX2 or AVX-512 are compiled for it with [[gnu::target]] and chosen once, at
// start-up, by these tests.
#pragma once

#if defined(__x86_64__)

// GCC 12 takes the undefined vectors inside some AVX-512 intrinsics for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// What the AVX-512 paths use: the foundation, byte and word lanes, 128- and 256-bit forms, and
// BMI2's bit operations, which every processor with the others has too.
#define FACETOR_AVX512 "avx512f,avx512bw,avx512vl,bmi2"

// Whether the processor running the program has AVX2.
inline bool ProcessorHasAvx2() {
  // The features are read by a constructor, which may not have run yet for another one.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// Whether the processor running the program has all that FACETOR_AVX512 names.
inline bool ProcessorHasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
}

#endif
