// The portable level's kernels, in portable C++ for every target: the rotation and the
// projection rounded in double where fast/exact_double.h proves the extended result (where double
// is evaluated as double), the classification unchecked in 32 bits, and the depth sort's
// exchanges found from bit masks.
#pragma once

#include "fast/exact_double.h"
#include "object/object.h"

namespace fast::portable {

#if FACETOR_EXACT_DOUBLE
// TransformObject and ProjectObject: each value in double where that is proven exact, several at
// a time by the chosen level's batches where it has them, every other value the plain way.
void TransformObject(Object3D& object);
void ProjectObject(Object3D& object);
#endif

// ClassifyFaces: each face in 32 bits without checks or branches; a face whose values could
// leave 16 bits goes the plain way, which stops where it always did.
void ClassifyFaces(Object3D& object, const Vec3i& light);

// SortDrawList of entries lo..hi counted from 0: the plain sort's exchanges, found from bit masks
// of the keys.
void SortDrawList(DrawEntry* list, int lo, int hi);

}  // namespace fast::portable
