// Frames for the fill and draw tests: a blank frame, what was painted into it, and a frame
// between guard bytes that shows any write outside it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "display/display.h"
#include "tests/support/guarded_frame.h"

// The byte a blank test frame holds; no test paints in this colour.
inline constexpr std::uint8_t Unpainted = 0xFF;

// A frame of Unpainted pixels.
inline std::unique_ptr<Frame> BlankFrame() {
  auto frame = std::make_unique<Frame>();
  frame->fill(Unpainted);
  return frame;
}

// A run of painted pixels in one row, columns first..last.
struct Span {
  int y, first, last;
  friend bool operator==(const Span&, const Span&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << "row " << s.y << ": " << s.first << ".." << s.last;
  }
};

// Every run of painted pixels, top to bottom and left to right.
inline std::vector<Span> SpansOf(const Frame& frame) {
  std::vector<Span> spans;
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) {
      if (frame[y * FrameWidth + x] == Unpainted) continue;
      const int first = x;
      while (x + 1 < FrameWidth && frame[y * FrameWidth + x + 1] != Unpainted) ++x;
      spans.push_back({y, first, x});
    }
  }
  return spans;
}

// The colours of the painted pixels of row y, left to right.
inline std::vector<int> ColoursOf(const Frame& frame, int y) {
  std::vector<int> colours;
  for (int x = 0; x < FrameWidth; ++x)
    if (frame[y * FrameWidth + x] != Unpainted) colours.push_back(frame[y * FrameWidth + x]);
  return colours;
}

// How many pixels were painted.
inline int PaintedCount(const Frame& frame) {
  return static_cast<int>(
      std::count_if(frame.begin(), frame.end(), [](std::uint8_t p) { return p != Unpainted; }));
}

// A 16-bit value anywhere in the signed range, often one of the values at the edges of the
// frame or of the range.
inline std::int16_t AnyInt16(std::mt19937& random) {
  static constexpr std::int16_t edges[] = {-32768, -32767, -16384, -321, -1,    0,     1,
                                           199,    200,    319,    320,  16384, 32766, 32767};
  if (random() % 4 == 0) return edges[random() % std::size(edges)];
  return static_cast<std::int16_t>(random());
}
