// The table of the stages' kernels, level by level. Each level names only the kernels it has
// of its own, and takes every other from the level below it, down to the plain engine, which
// has none: its stages go their plain way. A level this build lacks repeats the one below, and
// is never chosen (fast/level.cpp).
#include "fast/kernels.h"
#include "fast/portable/portable.h"

#if FACETOR_X86_LEVELS
#include "fast/x86/levels.h"
#endif

namespace fast {

namespace {

// A level's own kernels over those of the level below.
constexpr Kernels Over(const Kernels& below, const Kernels& own) {
  const auto take = [](auto mine, auto theirs) { return mine != nullptr ? mine : theirs; };
  return {
      take(own.transformObject, below.transformObject),
      take(own.projectObject, below.projectObject),
      take(own.rotateBatches, below.rotateBatches),
      take(own.rotateNormalBatches, below.rotateNormalBatches),
      take(own.projectBatches, below.projectBatches),
      take(own.classifyFaces, below.classifyFaces),
      take(own.sortDrawList, below.sortDrawList),
      take(own.drawFlatTriangle, below.drawFlatTriangle),
      take(own.drawGouraudTriangle, below.drawGouraudTriangle),
  };
}

constexpr Kernels Plain{};

constexpr Kernels Portable = Over(Plain, {
#if FACETOR_EXACT_DOUBLE
  .transformObject = portable::TransformObject, .projectObject = portable::ProjectObject,
#endif
  .classifyFaces = portable::ClassifyFaces, .sortDrawList = portable::SortDrawList,
});

#if FACETOR_X86_LEVELS
constexpr Kernels Sse2 = Over(Portable, {
                                            .rotateBatches = sse2::RotateBatches,
                                            .rotateNormalBatches = sse2::RotateNormalBatches,
                                            .projectBatches = sse2::ProjectBatches,
                                            .sortDrawList = sse2::SortDrawList,
                                            .drawFlatTriangle = sse2::DrawFlatTriangle,
                                            .drawGouraudTriangle = sse2::DrawGouraudTriangle,
                                        });

constexpr Kernels Avx2 = Over(Sse2, {
                                        .rotateBatches = avx2::RotateBatches,
                                        .rotateNormalBatches = avx2::RotateNormalBatches,
                                        .projectBatches = avx2::ProjectBatches,
                                        .drawFlatTriangle = avx2::DrawFlatTriangle,
                                        .drawGouraudTriangle = avx2::DrawGouraudTriangle,
                                    });

constexpr Kernels Avx512 = Over(Avx2, {
                                          .rotateBatches = avx512::RotateBatches,
                                          .rotateNormalBatches = avx512::RotateNormalBatches,
                                          .projectBatches = avx512::ProjectBatches,
                                          .drawFlatTriangle = avx512::DrawFlatTriangle,
                                          .drawGouraudTriangle = avx512::DrawGouraudTriangle,
                                      });
#else
constexpr Kernels Sse2 = Portable, Avx2 = Portable, Avx512 = Portable;
#endif

}  // namespace

const Kernels levelKernels[LevelCount] = {Plain, Portable, Sse2, Avx2, Avx512};

}  // namespace fast
