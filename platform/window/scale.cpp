#include "platform/window/scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// How many pixels of no change a rectangle may take in to spare the X server a request.
constexpr long MergeSlack = 1024;

// Mixes two pixels channel by channel, share/256 of the second: each 8-bit channel is worked on
// in a 16-bit lane of its own, two at a time. A share of 0, or two equal pixels, give the first
// exactly; without a branch the loops over rows vectorize.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t share) {
  const std::uint32_t keep = 256 - share;
  const std::uint32_t evenLanes = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * share) >> 8;
  const std::uint32_t oddLanes = ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * share;
  return (evenLanes & 0x00FF00FFu) | (oddLanes & 0xFF00FF00u);
}

// Mixes two rows of pixels into out, share/256 of the lower: byte by byte, which compilers turn
// into 16-bit vector multiplies.
void MixRows(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t share,
             std::uint32_t* out, std::size_t width) {
  const auto* a = reinterpret_cast<const std::uint8_t*>(upper);
  const auto* b = reinterpret_cast<const std::uint8_t*>(lower);
  auto* mixed = reinterpret_cast<std::uint8_t*>(out);
  const std::uint16_t second = static_cast<std::uint16_t>(share);
  const std::uint16_t first = static_cast<std::uint16_t>(256 - share);
  for (std::size_t i = 0; i < width * sizeof *out; ++i)
    mixed[i] = static_cast<std::uint8_t>((a[i] * first + b[i] * second) >> 8);
}

// Copies pixels into the window's picture. Those pixels go to the display server, not back to us:
// where the processor can, they are streamed past the cache, which spares reading each line of
// the picture in before writing over it (the store's cost, most of the painting's). Finished
// with Streamed.
void PaintPixels(std::uint32_t* out, const std::uint32_t* from, std::size_t count) {
#if defined(__SSE2__)
  std::size_t i = 0;
  for (; i < count && reinterpret_cast<std::uintptr_t>(out + i) % 16 != 0; ++i)
    _mm_stream_si32(reinterpret_cast<int*>(out + i), static_cast<int>(from[i]));
  for (; i + 4 <= count; i += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  for (; i < count; ++i)
    _mm_stream_si32(reinterpret_cast<int*>(out + i), static_cast<int>(from[i]));
#else
  std::memcpy(out, from, count * sizeof *out);
#endif
}

// Makes the streamed pixels seen by whoever reads the picture next.
void Streamed() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

// Eight bytes of a frame row as one word, for comparing rows eight pixels at a time.
std::uint64_t Word(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Scales frame pixels across by a whole factor known when compiling (the default window's three),
// which compilers unroll: each frame pixel with a screen pixel among the columns first to last,
// to all of its screen pixels.
template <int Repeat>
void RepeatPixels(const std::uint8_t* source, int first, int last, const PixelColours& colours,
                  std::uint32_t* scaled) {
  for (int x = first / Repeat; x <= last / Repeat; ++x) {
    const std::uint32_t pixel = colours[source[x]];
    for (int i = 0; i < Repeat; ++i) scaled[x * Repeat + i] = pixel;
  }
}

}  // namespace

PictureRect PlaceWindowPicture(int width, int height, Aspect aspect) {
  const int factor = std::min(width / FrameWidth, height / FrameHeight);
  if (aspect == Aspect::Monitor || factor < 1) return FitPicture(width, height, 1.0, aspect);
  PictureRect place{0, 0, FrameWidth * factor, FrameHeight * factor};
  place.x = (width - place.width) / 2;
  place.y = (height - place.height) / 2;
  return place;
}

int WholeFactor(int width, int height) {
  return std::max(1, std::min(width / FrameWidth, height / FrameHeight));
}

std::vector<FrameScaler::Tap> FrameScaler::Taps(int size, int out, int factor, Scaling scaling) {
  std::vector<Tap> taps(static_cast<std::size_t>(out));
  // The frame as scaled by the whole factor, which the smooth step then stretches to out.
  const int between = size * factor;
  for (int i = 0; i < out; ++i) {
    Tap& tap = taps[static_cast<std::size_t>(i)];
    if (scaling == Scaling::Nearest) {
      tap.first = tap.second =
          std::min(size - 1, static_cast<int>((2 * i + 1) * std::int64_t{size} / (2 * out)));
      continue;
    }
    // The pixel centre's place among the whole-factor pixels, measured from their centres.
    const double at = std::max(0.0, (i + 0.5) * between / out - 0.5);
    const int left = std::min(static_cast<int>(at), between - 1);
    const int right = std::min(left + 1, between - 1);
    tap.first = left / factor;
    tap.second = right / factor;
    if (tap.first != tap.second)
      tap.share = static_cast<std::uint32_t>(std::lround((at - left) * 256));
  }
  return taps;
}

std::vector<FrameScaler::Span> FrameScaler::Readers(const std::vector<Tap>& taps, int size) {
  std::vector<Span> readers(static_cast<std::size_t>(size), Span{0, -1});
  auto read = [&](int pixel, int by) {
    Span& span = readers[static_cast<std::size_t>(pixel)];
    if (span.last < span.first) span.first = by;
    span.last = by;
  };
  // Taps run from left to right (or top to bottom): each frame pixel's readers are one run.
  for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
    const Tap& tap = taps[static_cast<std::size_t>(i)];
    read(tap.first, i);
    if (tap.share != 0 && tap.second != tap.first) read(tap.second, i);
  }
  return readers;
}

void FrameScaler::Prepare(const PictureRect& place, Scaling scaling) {
  if (place.width == tapsWidth_ && place.height == tapsHeight_ && scaling == tapsScaling_) return;
  const int factor = WholeFactor(place.width, place.height);
  across_ = Taps(FrameWidth, place.width, factor, scaling);
  down_ = Taps(FrameHeight, place.height, factor, scaling);
  acrossReaders_ = Readers(across_, FrameWidth);
  acrossPure_ =
      std::all_of(across_.begin(), across_.end(), [](const Tap& tap) { return tap.share == 0; });
  const int repeat = place.width / FrameWidth;
  acrossRepeat_ = 0;
  if (acrossPure_ && place.width == FrameWidth * repeat) {
    acrossRepeat_ = repeat;
    for (int x = 0; x < place.width; ++x)
      if (across_[static_cast<std::size_t>(x)].first != x / repeat) acrossRepeat_ = 0;
  }
  tapsWidth_ = place.width;
  tapsHeight_ = place.height;
  tapsScaling_ = scaling;
  for (ScaledRow& kept : scaled_) kept.pixels.assign(static_cast<std::size_t>(place.width), 0);
  mixed_.assign(static_cast<std::size_t>(place.width), 0);
}

void FrameScaler::ScaleRow(const std::uint8_t* source, Span columns, std::uint32_t* scaled) {
  // Each frame pixel as a run of the same screen pixel: no table to read.
  if (acrossRepeat_ == 3) {
    RepeatPixels<3>(source, columns.first, columns.last, colours_, scaled);
    return;
  }
  if (acrossRepeat_ > 0) {
    for (int x = columns.first / acrossRepeat_; x <= columns.last / acrossRepeat_; ++x)
      std::fill_n(scaled + x * acrossRepeat_, acrossRepeat_, colours_[source[x]]);
    return;
  }
  // Each frame pixel looked up in the palette once, however many screen pixels show it.
  const int from = across_[static_cast<std::size_t>(columns.first)].first;
  const int to = std::max(across_[static_cast<std::size_t>(columns.last)].first,
                          across_[static_cast<std::size_t>(columns.last)].second);
  for (int x = from; x <= to; ++x) coloured_[static_cast<std::size_t>(x)] = colours_[source[x]];
  if (acrossPure_) {
    for (int x = columns.first; x <= columns.last; ++x)
      scaled[x] = coloured_[static_cast<std::size_t>(across_[static_cast<std::size_t>(x)].first)];
    return;
  }
  for (int x = columns.first; x <= columns.last; ++x) {
    const Tap& tap = across_[static_cast<std::size_t>(x)];
    const std::uint32_t first = coloured_[static_cast<std::size_t>(tap.first)];
    scaled[x] = tap.share == 0
                    ? first
                    : Mix(first, coloured_[static_cast<std::size_t>(tap.second)], tap.share);
  }
}

const std::uint32_t* FrameScaler::Scaled(const FrameBytes& frame, int row, Span columns, int keep) {
  const std::uint8_t* source = &frame[static_cast<std::size_t>(row) * FrameWidth];
  for (ScaledRow& kept : scaled_) {
    if (kept.row != row) continue;
    if (columns.first < kept.columns.first || columns.last > kept.columns.last) {
      kept.columns = {std::min(columns.first, kept.columns.first),
                      std::max(columns.last, kept.columns.last)};
      ScaleRow(source, kept.columns, kept.pixels.data());
    }
    return kept.pixels.data();
  }
  // Rows are asked for from the top down: the one given up is above, unless it is still needed.
  ScaledRow& freed = scaled_[0].row == keep                                      ? scaled_[1]
                     : scaled_[1].row == keep || scaled_[0].row < scaled_[1].row ? scaled_[0]
                                                                                 : scaled_[1];
  freed.row = row;
  freed.columns = columns;
  ScaleRow(source, columns, freed.pixels.data());
  return freed.pixels.data();
}

void FrameScaler::PaintRows(const FrameBytes& frame, const PictureRect& place,
                            const PixelBlock& block, bool whole) {
  for (ScaledRow& kept : scaled_) kept.row = -1;
  bool joining =
      false;  // whether the row above was painted, so that this one may join its rectangle
  for (int down = 0; down < place.height; ++down) {
    const Tap& tap = down_[static_cast<std::size_t>(down)];
    Span columns = changedRows_[static_cast<std::size_t>(tap.first)];
    const Span second =
        tap.share != 0 ? changedRows_[static_cast<std::size_t>(tap.second)] : Span{0, -1};
    if (columns.last < columns.first) {
      columns = second;
    } else if (second.last >= second.first) {
      columns = {std::min(columns.first, second.first), std::max(columns.last, second.last)};
    }
    if (columns.last < columns.first) {
      joining = false;
      continue;
    }
    std::uint32_t* out = block.pixels + static_cast<std::ptrdiff_t>(place.y + down) * block.pitch +
                         place.x + columns.first;
    const std::uint32_t* upper = Scaled(frame, tap.first, columns, tap.second) + columns.first;
    const std::size_t count = static_cast<std::size_t>(columns.last - columns.first + 1);
    // Screen rows that show one frame row alone are copies of its scaled row; the others are
    // mixed in a row of our own first, which stays in the cache.
    if (tap.share == 0) {
      PaintPixels(out, upper, count);
    } else {
      MixRows(upper, Scaled(frame, tap.second, columns, tap.first) + columns.first, tap.share,
              mixed_.data(), count);
      PaintPixels(out, mixed_.data(), count);
    }
    if (whole) continue;
    const int left = place.x + columns.first;
    const int right = place.x + columns.last + 1;
    if (joining) {
      // Joined to the rectangle above while that sends fewer pixels more than it saves a
      // rectangle of its own (each one a request to the X server).
      PictureRect& rect = rects_.back();
      const int joinedLeft = std::min(rect.x, left);
      const int joinedRight = std::max(rect.x + rect.width, right);
      const long joined = long{joinedRight - joinedLeft} * (rect.height + 1);
      const long apart = long{rect.width} * rect.height + (right - left);
      if (joined - apart <= MergeSlack) {
        rect.x = joinedLeft;
        rect.width = joinedRight - joinedLeft;
        ++rect.height;
        continue;
      }
    }
    rects_.push_back({left, place.y + down, right - left, 1});
    joining = true;
  }
}

void FrameScaler::PaintWhole(const FrameBytes& frame, std::uint32_t black, const PictureRect& place,
                             const PixelBlock& block) {
  for (int y = 0; y < block.height; ++y) {
    std::uint32_t* out = block.pixels + static_cast<std::ptrdiff_t>(y) * block.pitch;
    const int down = y - place.y;
    if (down < 0 || down >= place.height) {
      std::fill(out, out + block.width, black);
      continue;
    }
    std::fill(out, out + place.x, black);
    std::fill(out + place.x + place.width, out + block.width, black);
  }
  changedRows_.assign(FrameHeight, Span{0, place.width - 1});
  PaintRows(frame, place, block, true);
  rects_.push_back({0, 0, block.width, block.height});
}

void FrameScaler::PaintChanges(const FrameBytes& frame, const PictureRect& place,
                               const PixelBlock& block) {
  changedRows_.assign(FrameHeight, Span{0, -1});
  bool anyChange = false;
  for (int y = 0; y < FrameHeight; ++y) {
    const std::uint8_t* now = &frame[static_cast<std::size_t>(y) * FrameWidth];
    const std::uint8_t* before = &frame_[static_cast<std::size_t>(y) * FrameWidth];
    // The first and the last pixel that differ, found eight at a time, then one at a time.
    int left = 0, right = FrameWidth;
    while (left < FrameWidth && Word(now + left) == Word(before + left)) left += 8;
    if (left == FrameWidth) continue;
    while (Word(now + right - 8) == Word(before + right - 8)) right -= 8;
    --right;
    while (now[left] == before[left]) ++left;
    while (now[right] == before[right]) --right;
    // The screen columns that read the changed frame columns: a frame column too narrow to be
    // read by any lies between two that are.
    while (left < right && acrossReaders_[static_cast<std::size_t>(left)].last < 0) ++left;
    while (right > left && acrossReaders_[static_cast<std::size_t>(right)].last < 0) --right;
    const Span columns{acrossReaders_[static_cast<std::size_t>(left)].first,
                       acrossReaders_[static_cast<std::size_t>(right)].last};
    if (columns.last < columns.first) continue;
    changedRows_[static_cast<std::size_t>(y)] = columns;
    anyChange = true;
  }
  if (anyChange) PaintRows(frame, place, block, false);
}

const std::vector<PictureRect>& FrameScaler::Paint(const FrameBytes& frame,
                                                   const PixelColours& colours, std::uint32_t black,
                                                   const PictureRect& place, Scaling scaling,
                                                   const PixelBlock& block) {
  rects_.clear();
  const bool sameBlock = block.pixels == block_.pixels && block.pitch == block_.pitch &&
                         block.width == block_.width && block.height == block_.height;
  const bool whole = !painted_ || !sameBlock || !(place == place_) || scaling != tapsScaling_ ||
                     colours != colours_ || black != black_;
  Prepare(place, scaling);
  colours_ = colours;
  if (whole) {
    PaintWhole(frame, black, place, block);
  } else {
    PaintChanges(frame, place, block);
  }
  Streamed();
  painted_ = true;
  frame_ = frame;
  black_ = black;
  place_ = place;
  block_ = block;
  return rects_;
}

}  // namespace platform
