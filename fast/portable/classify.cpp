// The classification unchecked: each face's 16-bit operations done exactly in 32 bits, without
// a branch on the back-face test, and every face whose values could leave 16 bits, or that names
// a vertex beyond the object's, handed to the plain way (ClassifyFace, shading/classify.cpp),
// which finds whether it stops and stops where it always did.
#include <cstdint>

#include "facts/facts.h"
#include "fast/portable/portable.h"
#include "shading/classify.h"

namespace fast::portable {

namespace {

#if FACETOR_VERTEX_NORMALS
// Every face the plain way: for an object whose vertex shades may leave 16 bits.
void ClassifyAllPlain(Object3D& object, const Vec3i& light) {
  visibleCount = 0;
  const int faceCount = object.faceCount;
  for (int f = 1; f <= faceCount; ++f) ClassifyFace(object, f, light);
}
#endif

// The 16-bit operations below are done exactly in 32 bits, each result or-ed into a word as
// value + 0x8000: that word stays below 0x10000 exactly while every result fits 16 bits. An
// operand is always the 16-bit form of an earlier result, as in the plain way, so nothing
// overflows 32 bits, and once every result fits, every value is the plain way's own.
inline std::uint32_t Offset16(std::int32_t value) {
  return static_cast<std::uint32_t>(value) + 0x8000u;
}

// Whether a word of or-ed offset results says that one of them left 16 bits.
inline bool Left16(std::uint32_t offsets) {
  return offsets > 0xFFFFu;
}

// The 16-bit form of a result, as the plain way holds it.
inline std::int16_t Narrow16(std::int32_t value) {
  return static_cast<std::int16_t>(value);
}

// ShadeOf without its checks: the shade level, with the results or-ed into offsets. Along z,
// the light has no x and y: their terms are zero, and the sums are the z term.
template <bool AlongZ>
inline std::int16_t LitLevel(const Vec3i& n, const Vec3i& light, std::uint32_t& offsets) {
  std::int32_t d = n.z * light.z;
  offsets |= Offset16(d);
  if constexpr (!AlongZ) {
    const std::int32_t x = n.x * light.x;
    const std::int32_t y = n.y * light.y;
    const std::int32_t xy = Narrow16(x) + Narrow16(y);
    d = Narrow16(xy) + Narrow16(d);
    offsets |= Offset16(x) | Offset16(y) | Offset16(xy) | Offset16(d);
  }
  const std::int32_t lit = d < 0 ? 0 : d;
  return static_cast<std::int16_t>(lit > MaxShade ? MaxShade : lit);
}

// yes if pick, else no, by masks: a branch the compiler may not bring back.
inline std::int16_t Choose(bool pick, std::int16_t yes, std::int16_t no) {
  const auto mask = static_cast<std::int16_t>(-static_cast<int>(pick));
  return static_cast<std::int16_t>((yes & mask) | (no & ~mask));
}

// This frame's draw list as it is built, before it goes into the record.
DrawEntry entries[MaxFaces];

#if FACETOR_VERTEX_NORMALS
// This frame's shade level of every vertex of the object, and whether a visible face has it;
// indexed by vertex number, 0 unused.
std::int16_t vertexLevel[MaxPoints + 1];
std::uint8_t vertexSeen[MaxPoints + 1];
#endif

// How much of each face's depth sum and screen area the fast way must check.
enum class ShapeChecks {
  None,      // nothing can leave 16 bits
  Products,  // the sums and differences fit: only the two products and t may not
  All,       // anything may leave 16 bits
};

// The checks the object's first points need. They lie in a screen box of width w and height h:
// every difference of coordinates lies within w or h, each product of two within w * h, and so
// does t, twice the area of a triangle inside the box, which is at most the box's. Three z
// values add up within three times the least and the largest z, and two within twice, which
// lies between that and 0.
ShapeChecks ChecksFor(const Object3D& object, int points) {
  std::int32_t x0 = INT16_MAX, x1 = INT16_MIN, y0 = INT16_MAX, y1 = INT16_MIN;
  std::int32_t z0 = INT16_MAX, z1 = INT16_MIN;
  for (int v = 0; v < points; ++v) {
    const ScreenPoint p = object.screen.items[v];
    const std::int32_t z = object.rotated.items[v].z;
    x0 = p.x < x0 ? p.x : x0;
    x1 = p.x > x1 ? p.x : x1;
    y0 = p.y < y0 ? p.y : y0;
    y1 = p.y > y1 ? p.y : y1;
    z0 = z < z0 ? z : z0;
    z1 = z > z1 ? z : z1;
  }
  const std::int64_t w = x1 - x0, h = y1 - y0;
  if (w > INT16_MAX || h > INT16_MAX || 3 * z1 > INT16_MAX || 3 * z0 < INT16_MIN)
    return ShapeChecks::All;
  return w * h <= INT16_MAX ? ShapeChecks::None : ShapeChecks::Products;
}

// The faces of the object the fast way, each face exactly as ClassifyFace would leave it.
// Every vertex index must lie within the first points, whose shade levels all fit, and each
// face's depth sum and screen area are checked as far as Checks says.
template <bool AlongZ, ShapeChecks Checks>
void ClassifyFast(Object3D& object, int points, const Vec3i& light) {
  // The plain arrays of the record, 0-based: every index below has been checked against them.
  Face* const faces = object.faces.items;
  const Vec3i* const rotated = object.rotated.items;
  const ScreenPoint* const screen = object.screen.items;
  DrawEntry* const drawList = object.drawList.items;

  // A face's values are written only once it is known to stop nowhere. No branch depends on
  // the back-face test, which goes either way in no pattern: every face's entry is written at
  // the end of a list of our own, and the count moves on only past a visible one's; a hidden
  // face writes its own shade back, and a visible one marks its vertices to be shaded.
  int count = 0;
  int copied = 0;  // entries already in the record's list
  const auto writeOut = [&] {
    for (; copied < count; ++copied) drawList[copied] = entries[copied];
#if FACETOR_VERTEX_NORMALS
    std::int16_t* const shades = object.vertexShades.items;
    for (int v = 1; v <= points; ++v) {
      shades[v - 1] = Choose(vertexSeen[v] != 0, vertexLevel[v], shades[v - 1]);
      vertexSeen[v] = 0;
    }
#endif
  };

  // A face that would stop, or that might, goes the plain way, from the state it would find.
  const auto classifyPlain = [&](int f) {
    writeOut();
    visibleCount = static_cast<std::int16_t>(count);
    ClassifyFace(object, f, light);
    count = copied = visibleCount;
  };

  const int faceCount = object.faceCount;
  const int fastFaces = faceCount < MaxFaces ? faceCount : MaxFaces;
  for (int f = 1; f <= fastFaces; ++f) {
    Face& face = faces[f - 1];
    const int i1 = face.vertex.items[0];
    const int i2 = face.vertex.items[1];
    const int i3 = face.vertex.items[2];
    const auto outside = [points](int i) {
      return static_cast<unsigned>(i - 1) >= unsigned(points);
    };
    if (outside(i1) || outside(i2) || outside(i3)) [[unlikely]] {
      classifyPlain(f);
      continue;
    }

    const std::int32_t s2 = rotated[i1 - 1].z + rotated[i2 - 1].z;
    const std::int32_t s3 = Narrow16(s2) + rotated[i3 - 1].z;
    const ScreenPoint p1 = screen[i1 - 1];
    const ScreenPoint p2 = screen[i2 - 1];
    const ScreenPoint p3 = screen[i3 - 1];
    const std::int32_t a = p1.y - p2.y;
    const std::int32_t b = p3.x - p2.x;
    const std::int32_t c = p1.x - p2.x;
    const std::int32_t d = p3.y - p2.y;
    const std::int32_t ab = Narrow16(a) * Narrow16(b);
    const std::int32_t cd = Narrow16(c) * Narrow16(d);
    const std::int32_t t = Narrow16(ab) - Narrow16(cd);
    const bool visible = t > 0;
    std::uint32_t offsets = 0;
    const std::int16_t shade = LitLevel<AlongZ>(face.rotatedNormal, light, offsets);
    bool stops = visible & Left16(offsets);
    if constexpr (Checks == ShapeChecks::Products)
      stops |= Left16(Offset16(ab) | Offset16(cd) | Offset16(t));
    if constexpr (Checks == ShapeChecks::All)
      stops |= Left16(Offset16(s2) | Offset16(s3) | Offset16(a) | Offset16(b) | Offset16(c) |
                      Offset16(d) | Offset16(ab) | Offset16(cd) | Offset16(t));
    if (stops) [[unlikely]] {
      classifyPlain(f);
      continue;
    }

    face.corners.items[0] = p1;
    face.corners.items[1] = p2;
    face.corners.items[2] = p3;
    const auto depth = static_cast<std::int16_t>(s3 / 3);  // truncates toward zero
    face.depth = depth;
    face.hidden = !visible;
    entries[count] = {static_cast<std::int16_t>(f), depth};  // count < f <= MaxFaces
    count += visible;
    face.shade = Choose(visible, shade, face.shade);
#if FACETOR_VERTEX_NORMALS
    vertexSeen[i1] |= visible;
    vertexSeen[i2] |= visible;
    vertexSeen[i3] |= visible;
#endif
  }
  // Only a record with more faces than it holds has more: the plain way stops on them.
  for (int f = fastFaces + 1; f <= faceCount; ++f) classifyPlain(f);
  writeOut();
  visibleCount = static_cast<std::int16_t>(count);
}

// The object the fast way where it can go so, with the light along z or anywhere.
template <bool AlongZ>
void ClassifyLit(Object3D& object, const Vec3i& light) {
  // The points the fast way reaches: those of the object that the record holds.
  const int count = object.pointCount;
  const int points = count < 0 ? 0 : count < MaxPoints ? count : MaxPoints;
#if FACETOR_VERTEX_NORMALS
  // Each vertex is shaded once up front; a visible face then marks its vertices. A level
  // beyond 16 bits stops only if a visible face names its vertex: rare enough that the whole
  // object goes the plain way, which finds whether one does.
  std::uint32_t offsets = 0;
  for (int v = 1; v <= points; ++v)
    vertexLevel[v] = LitLevel<AlongZ>(object.rotatedVertexNormals.items[v - 1], light, offsets);
  if (Left16(offsets)) return ClassifyAllPlain(object, light);
#endif
  switch (ChecksFor(object, points)) {
    case ShapeChecks::None:
      return ClassifyFast<AlongZ, ShapeChecks::None>(object, points, light);
    case ShapeChecks::Products:
      return ClassifyFast<AlongZ, ShapeChecks::Products>(object, points, light);
    case ShapeChecks::All:
      return ClassifyFast<AlongZ, ShapeChecks::All>(object, points, light);
  }
}

}  // namespace

void ClassifyFaces(Object3D& object, const Vec3i& light) {
  if (light.x == 0 && light.y == 0)
    ClassifyLit<true>(object, light);
  else
    ClassifyLit<false>(object, light);
}

}  // namespace fast::portable
