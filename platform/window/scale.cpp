#include "platform/window/scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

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

void FrameScaler::Paint(const FrameBytes& frame, const PixelColours& colours, std::uint32_t black,
                        const PictureRect& place, Scaling scaling, const PixelBlock& block) {
  if (place.width != tapsWidth_ || place.height != tapsHeight_ || scaling != tapsScaling_) {
    const int factor = WholeFactor(place.width, place.height);
    across_ = Taps(FrameWidth, place.width, factor, scaling);
    down_ = Taps(FrameHeight, place.height, factor, scaling);
    tapsWidth_ = place.width;
    tapsHeight_ = place.height;
    tapsScaling_ = scaling;
    rows_.assign(static_cast<std::size_t>(place.width) * FrameHeight, 0);
  }
  const std::size_t width = static_cast<std::size_t>(place.width);
  for (int y = 0; y < FrameHeight; ++y) {
    const std::uint8_t* source = &frame[static_cast<std::size_t>(y) * FrameWidth];
    std::uint32_t* row = &rows_[static_cast<std::size_t>(y) * width];
    for (std::size_t x = 0; x < width; ++x) {
      const Tap& tap = across_[x];
      const std::uint32_t first = colours[source[tap.first]];
      row[x] = tap.share == 0 ? first : Mix(first, colours[source[tap.second]], tap.share);
    }
  }
  for (int y = 0; y < block.height; ++y) {
    std::uint32_t* out = block.pixels + static_cast<std::ptrdiff_t>(y) * block.pitch;
    const int down = y - place.y;
    if (down < 0 || down >= place.height) {
      std::fill(out, out + block.width, black);
      continue;
    }
    std::fill(out, out + place.x, black);
    std::fill(out + place.x + place.width, out + block.width, black);
    out += place.x;
    const Tap& tap = down_[static_cast<std::size_t>(down)];
    const std::uint32_t* upper = &rows_[static_cast<std::size_t>(tap.first) * width];
    const std::uint32_t* lower = &rows_[static_cast<std::size_t>(tap.second) * width];
    if (tap.share == 0) {
      std::memcpy(out, upper, width * sizeof *out);
    } else {
      MixRows(upper, lower, tap.share, out, width);
    }
  }
}

}  // namespace platform
