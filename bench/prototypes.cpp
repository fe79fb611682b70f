#include "bench/prototypes.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/checked.h"
#include "runtime/extended.h"
#include "runtime/real.h"
#include "runtime/round.h"
#include "shading/light.h"

namespace bench {

// Vertex normals from a vertex-to-face table, one pass over the faces instead of one per vertex.
void ComputeVertexNormalsByAdjacency(Object3D& object) {
  const Extended light = lightLength;
  const int pointCount = object.pointCount;
  const int faceCount = object.faceCount;

  // Each vertex's faces in ascending order, a face that names the vertex twice listed once;
  // indices outside 1..pointCount belong to no vertex, as in the engine's comparison.
  static std::array<int, MaxPoints + 2> first;
  static std::array<std::int16_t, 3 * MaxFaces> list;
  first.fill(0);
  const auto each = [&](const Face& face, auto&& use) {
    const int a = face.vertex[1], b = face.vertex[2], c = face.vertex[3];
    if (a >= 1 && a <= pointCount) use(a);
    if (b != a && b >= 1 && b <= pointCount) use(b);
    if (c != a && c != b && c >= 1 && c <= pointCount) use(c);
  };
  for (int f = 1; f <= faceCount; ++f) each(object.faces[f], [&](int v) { ++first[v + 1]; });
  for (int v = 1; v <= pointCount; ++v) first[v + 1] += first[v];
  std::array<int, MaxPoints + 2> next = first;
  for (int f = 1; f <= faceCount; ++f)
    each(object.faces[f], [&](int v) { list[next[v]++] = static_cast<std::int16_t>(f); });

  for (int v = 1; v <= pointCount; ++v) {
    Real sx = 0, sy = 0, sz = 0, count = 0;
    for (int k = first[v]; k < first[v + 1]; ++k) {
      const Face& face = object.faces[list[k]];
      sx = sx + face.normal.x;
      sy = sy + face.normal.y;
      sz = sz + face.normal.z;
      count = count + 1;
    }
    if (!(static_cast<Extended>(count) > 0)) continue;
    const Real ax = sx / count;
    const Real ay = sy / count;
    const Real az = sz / count;
    Real len = Sqrt((ax * ax + ay * ay) + az * az);
    if (static_cast<Extended>(len) == 0) len = 1.0L;
    const Extended scale = len * light;
    Vec3i& normal = object.vertexNormals[v];
    normal.x = Range16(Round(ax / scale * 32));
    normal.y = Range16(Round(ay / scale * 32));
    normal.z = Range16(Round(az / scale * 32));
  }
}

// Whether the object's vertex normals equal the expected ones for every point.
bool SameVertexNormals(const Array<Vec3i, 1, MaxPoints>& expected, const Object3D& object) {
  for (int v = 1; v <= MaxPoints; ++v) {
    const Vec3i a = expected[v], b = object.vertexNormals[v];
    if (a.x != b.x || a.y != b.y || a.z != b.z) return false;
  }
  return true;
}

namespace {

constexpr int LastColumn = FrameWidth - 1;
constexpr int LastRow = FrameHeight - 1;

// The engine's edge record and its wrapping arithmetic, unchanged.
struct EdgeRecord {
  std::int32_t x;
  std::int32_t xStep;
  std::uint16_t c;
  std::int16_t cStep;
};

// The 32-bit sum a + b, wrapping around.
inline std::int32_t Add32Wrap(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
// The 32-bit product a * b, wrapping around.
inline std::int32_t Mul32Wrap(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
// The 16-bit sum c + step, wrapping around.
inline std::uint16_t Add16Wrap(std::uint16_t c, std::int32_t step) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(c) +
                                    static_cast<std::uint32_t>(step));
}
// A corner's x as a 16.16 position.
inline std::int32_t Fixed16(std::int16_t x) {
  return std::int32_t{x} * 65536;
}
// A corner's colour as an 8.8 value.
inline std::uint16_t Fixed8(std::int16_t c) {
  return static_cast<std::uint16_t>(c * 256);
}
// The 16.16 step of x from a to b over dy rows.
inline std::int32_t XStep(std::int16_t a, std::int16_t b, int dy) {
  const std::int32_t difference = Fixed16(static_cast<std::int16_t>(b - a));
  const std::int32_t divisor = static_cast<std::int16_t>(dy);
  if (divisor == -1) return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(difference));
  return difference / divisor;
}
// The 8.8 colour step from a to b over dy rows.
inline std::int16_t CStep(std::int16_t a, std::int16_t b, int dy) {
  const auto difference = static_cast<std::int16_t>(static_cast<std::int16_t>(b - a) * 256);
  return static_cast<std::int16_t>(difference / static_cast<std::int16_t>(dy));
}
// Moves an edge record count rows down.
inline void Advance(EdgeRecord& edge, int count) {
  edge.x = Add32Wrap(edge.x, Mul32Wrap(edge.xStep, count));
  edge.c = Add16Wrap(edge.c, Mul32Wrap(edge.cStep, count));
}
// One wrapping step down to the next row.
inline void Step(EdgeRecord& edge) {
  edge.x = Add32Wrap(edge.x, edge.xStep);
  edge.c = Add16Wrap(edge.c, edge.cStep);
}

// The integer parts of 16 consecutive 8.8 values from `first` on, `step` apart, as 16 bytes.
inline __m128i Colours16(std::uint16_t first, std::uint16_t step) {
  const __m128i increment = _mm_set1_epi16(static_cast<short>(step));
  const __m128i lo =
      _mm_add_epi16(_mm_set1_epi16(static_cast<short>(first)),
                    _mm_mullo_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), increment));
  const __m128i hi = _mm_add_epi16(lo, _mm_slli_epi16(increment, 3));
  return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

// The engine's span of one row, stored 16 pixels at a time; a last block that would pass the
// span's end is moved back to end with it, its values computed for its own columns.
inline void PaintSpan(const EdgeRecord& left, const EdgeRecord& right, std::uint8_t* row) {
  const std::int32_t xl = left.x >> 16;
  const std::int32_t xr = right.x >> 16;
  const std::int32_t w = xr - xl;
  if (w <= 0) return;
  const auto difference = static_cast<std::int16_t>(right.c - left.c);
  const auto step = static_cast<std::int16_t>(difference / static_cast<std::int16_t>(w));
  std::uint32_t value = left.c;
  const auto increment = static_cast<std::uint32_t>(std::int32_t{step});
  std::int32_t first = xl;
  if (xl < 0) {
    value += static_cast<std::uint32_t>(-xl) * increment;
    first = 0;
  }
  const std::int32_t last = std::min(xr, std::int32_t{LastColumn});
  const int count = static_cast<int>(last - first) + 1;
  std::uint8_t* const p = row + first;
  const auto at = [&](int k) {
    return static_cast<std::uint16_t>(value + static_cast<std::uint32_t>(k) * increment);
  };
  const auto inc16 = static_cast<std::uint16_t>(increment);
  if (count >= 16) {
    int k = 0;
    for (; k + 16 <= count; k += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), Colours16(at(k), inc16));
    if (k < count)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + count - 16),
                       Colours16(at(count - 16), inc16));
  } else if (count >= 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), Colours16(at(0), inc16));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + count - 8), Colours16(at(count - 8), inc16));
  } else {
    for (int k = 0; k < count; ++k) p[k] = static_cast<std::uint8_t>(at(k) >> 8);
  }
}

}  // namespace

// The engine's Gouraud fill, step for step, with the SSE2 span.
void DrawGouraudTriangleSimd(std::int16_t x1, std::int16_t y1, std::int16_t c1, std::int16_t x2,
                             std::int16_t y2, std::int16_t c2, std::int16_t x3, std::int16_t y3,
                             std::int16_t c3, Frame& frame) {
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    std::swap(c1, c2);
  }
  if (y1 > y3) {
    std::swap(x1, x3);
    std::swap(y1, y3);
    std::swap(c1, c3);
  }
  if (y2 > y3) {
    std::swap(x2, x3);
    std::swap(y2, y3);
    std::swap(c2, c3);
  }
  if (y3 < 0 || y1 > LastRow) return;
  if (std::min({x1, x2, x3}) > LastColumn) return;
  if (y3 == y1) return;

  EdgeRecord longEdge{Fixed16(x1), XStep(x1, x3, y3 - y1), Fixed8(c1), CStep(c1, c3, y3 - y1)};
  EdgeRecord shortEdge{Fixed16(x1), 0, Fixed8(c1), 0};
  if (y2 != y1) {
    shortEdge.xStep = XStep(x1, x2, y2 - y1);
    shortEdge.cStep = CStep(c1, c2, y2 - y1);
  }
  std::int32_t lowerXStep = 0;
  std::int16_t lowerCStep = 0;
  if (y3 != y2) {
    lowerXStep = XStep(x2, x3, y3 - y2);
    lowerCStep = CStep(c2, c3, y3 - y2);
  }
  const std::int32_t m =
      Add32Wrap(Fixed16(x1), Mul32Wrap(longEdge.xStep, static_cast<std::int16_t>(y2 - y1))) >> 16;
  const bool shortOnLeft = m > x2;
  const EdgeRecord& left = shortOnLeft ? shortEdge : longEdge;
  const EdgeRecord& right = shortOnLeft ? longEdge : shortEdge;
  // Switches the short side over to the lower edge, count rows below corner 2.
  const auto lowerEdge = [&](int count) {
    shortEdge = EdgeRecord{Fixed16(x2), lowerXStep, Fixed8(c2), lowerCStep};
    Advance(shortEdge, count);
  };
  int y = y1;
  if (y < 0) {
    Advance(longEdge, -y1);
    if (y2 < 0)
      lowerEdge(-y2);
    else
      Advance(shortEdge, -y1);
    y = 0;
  }
  std::uint8_t* row = frame.data() + y * FrameWidth;
  const int last = std::min<int>(y3, LastRow);
  for (; y <= last; ++y, row += FrameWidth) {
    if (right.x >= 0 && left.x <= LastColumn * 65536) PaintSpan(left, right, row);
    Step(longEdge);
    Step(shortEdge);
    if (y == y2) lowerEdge(1);
  }
}

}  // namespace bench
