// The rotation and the projection in double, a batch of lanes at a time, written once for the x86
// levels over their lane type: two lanes by SSE2, four by AVX2, eight by AVX-512. Every lane's
// products, sums and quotients are the one-value path's (fast/exact_double.h), in its order, and
// each is rounded by adding and taking away 1.5 * 2^52, which gives an integer neighbour in the
// current rounding mode, as lrint does; the same distance test then proves it the nearest and the
// extended one. A batch with any value the bound cannot decide, or one beyond 16 bits, ends the
// run: the caller computes it one value at a time, the plain way where it must.
//
// Lanes gives Width; Doubles, Width doubles, and Ints, Width 32-bit integers; Vectors {x, y, z}
// of Ints; Load (Width vectors one after the other), LoadNormals (of Width faces), Store,
// StoreNormals and StoreScreen; Splat, Add, Sub, Mul, Div, Max and Abs of Doubles; ToDoubles and
// ToInts (of integral values); SplatInt, AddInts and SubInts; Below(d, bound), whether every lane
// of d is below bound; Fit16(a, b, c), whether every lane of all three lies in -32768..32767.
#pragma once

#include "facts/facts.h"
#include "fast/exact_double.h"
#include "fast/kernels.h"
#include "fast/level_namespace.h"
#include "object/object.h"

namespace fast::FACETOR_LEVEL {

// A double below 2^51 in magnitude plus this lies in [2^52, 2^53), where the doubles are exactly
// the integers; taking it away again leaves the double rounded to an integer.
inline constexpr double RoundingShift = 0x1.8p52;

// The integer neighbour of every lane that the one-value path's lrint gives.
template <typename Lanes>
inline typename Lanes::Doubles Integral(typename Lanes::Doubles value) {
  const auto shift = Lanes::Splat(RoundingShift);
  return Lanes::Sub(Lanes::Add(value, shift), shift);
}

// How far each lane of value lies from the integer it was rounded to.
template <typename Lanes>
inline typename Lanes::Doubles Distance(typename Lanes::Doubles value,
                                        typename Lanes::Doubles integral) {
  return Lanes::Abs(Lanes::Sub(value, integral));
}

// Items 0, Width, ... of count turned by m (with q added where Positioned), from load(i) into
// store(i, x, y, z), up to the first batch that is not proven exact or leaves 16 bits; gives how
// many were stored. A direction adds no zero position first: a zero sum's sign is all that could
// change, and no rounding depends on it.
template <typename Lanes, bool Positioned, typename Load, typename Store>
inline int RotateInLanes(const DoubleRotation& m, const Vec3i& q, int count, const Load& load,
                         const Store& store) {
  using Doubles = typename Lanes::Doubles;
  const Doubles m11 = Lanes::Splat(m.m11), m12 = Lanes::Splat(m.m12), m13 = Lanes::Splat(m.m13),
                m21 = Lanes::Splat(m.m21), m22 = Lanes::Splat(m.m22), m23 = Lanes::Splat(m.m23),
                m31 = Lanes::Splat(m.m31), m32 = Lanes::Splat(m.m32), m33 = Lanes::Splat(m.m33);
  const Doubles qx = Lanes::Splat(q.x), qy = Lanes::Splat(q.y), qz = Lanes::Splat(q.z);
  // ((q + x m1) + y m2) + z m3, or (x m1 + y m2) + z m3, added up left to right.
  const auto row = [](Doubles q, Doubles x, Doubles y, Doubles z, Doubles m1, Doubles m2,
                      Doubles m3) {
    const Doubles first = Positioned ? Lanes::Add(q, Lanes::Mul(x, m1)) : Lanes::Mul(x, m1);
    return Lanes::Add(Lanes::Add(first, Lanes::Mul(y, m2)), Lanes::Mul(z, m3));
  };
  int done = 0;
  for (; done + Lanes::Width <= count; done += Lanes::Width) {
    const typename Lanes::Vectors v = load(done);
    const Doubles x = Lanes::ToDoubles(v.x), y = Lanes::ToDoubles(v.y), z = Lanes::ToDoubles(v.z);
    const Doubles sx = row(qx, x, y, z, m11, m12, m13), sy = row(qy, x, y, z, m21, m22, m23),
                  sz = row(qz, x, y, z, m31, m32, m33);
    const Doubles rx = Integral<Lanes>(sx), ry = Integral<Lanes>(sy), rz = Integral<Lanes>(sz);
    const Doubles distance = Lanes::Max(
        Lanes::Max(Distance<Lanes>(sx, rx), Distance<Lanes>(sy, ry)), Distance<Lanes>(sz, rz));
    const auto ix = Lanes::ToInts(rx), iy = Lanes::ToInts(ry), iz = Lanes::ToInts(rz);
    if (!Lanes::Below(distance, 0.5 - RotationNearTie) || !Lanes::Fit16(ix, iy, iz)) break;
    store(done, ix, iy, iz);
  }
  return done;
}

// The batches of rotated points of a level, with q added.
template <typename Lanes>
inline int RotatePoints(const DoubleRotation& m, const Vec3i& q, const Vec3i* from, Vec3i* into,
                        int count) {
  return RotateInLanes<Lanes, true>(
      m, q, count, [&](int k) { return Lanes::Load(from + k); },
      [&](int k, auto x, auto y, auto z) { Lanes::Store(into + k, x, y, z); });
}

// The batches of rotated face normals of a level.
template <typename Lanes>
inline int RotateFaceNormals(const DoubleRotation& m, Face* faces, int count) {
  return RotateInLanes<Lanes, false>(
      m, Vec3i{0, 0, 0}, count, [&](int k) { return Lanes::LoadNormals(faces + k); },
      [&](int k, auto x, auto y, auto z) { Lanes::StoreNormals(faces + k, x, y, z); });
}

// The batches of projected points of a level. The screen position is the centre plus the
// rounded quotient. The divisor and the positions must fit 16 bits; a divisor of 0 gives infinite
// or NaN quotients, which are neither decided nor converted into 16 bits.
template <typename Lanes>
inline int ProjectPoints(const Vec3i* rotated, ScreenPoint* screen, int eyeZ, int count) {
  using Doubles = typename Lanes::Doubles;
  const Doubles scale = Lanes::Splat(FocalLength);
  const auto eye = Lanes::SplatInt(eyeZ);
  int done = 0;
  for (; done + Lanes::Width <= count; done += Lanes::Width) {
    const typename Lanes::Vectors r = Lanes::Load(rotated + done);
    const auto divisor = Lanes::AddInts(r.z, eye);
    const Doubles d = Lanes::ToDoubles(divisor);
    const Doubles a = Lanes::Mul(Lanes::ToDoubles(r.x), scale);
    const Doubles b = Lanes::Mul(Lanes::ToDoubles(Lanes::SubInts(Lanes::SplatInt(0), r.y)), scale);
    const Doubles qx = Lanes::Div(a, d), qy = Lanes::Div(b, d);
    const Doubles rx = Integral<Lanes>(qx), ry = Integral<Lanes>(qy);
    const auto x = Lanes::AddInts(Lanes::ToInts(rx), Lanes::SplatInt(ScreenCentreX));
    const auto y = Lanes::AddInts(Lanes::ToInts(ry), Lanes::SplatInt(ScreenCentreY));
    if (!Lanes::Below(Lanes::Max(Distance<Lanes>(qx, rx), Distance<Lanes>(qy, ry)),
                      0.5 - QuotientNearTie) ||
        !Lanes::Fit16(divisor, x, y))
      break;
    Lanes::StoreScreen(screen + done, x, y);
  }
  return done;
}

}  // namespace fast::FACETOR_LEVEL
