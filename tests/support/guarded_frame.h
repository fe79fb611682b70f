// A frame fenced by guard bytes, for the fills' tests and fuzz targets: a fill that strays
// outside the frame changes them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/frame.h"

struct GuardedFrame {
  static constexpr std::uint8_t Guard = 0xA5;
  static constexpr std::size_t GuardBytes = 4096;
  std::array<std::uint8_t, GuardBytes> before;
  platform::FrameBytes frame;
  std::array<std::uint8_t, GuardBytes> after;

  GuardedFrame() { Reset(0); }

  // Guards set, every pixel the background colour.
  void Reset(std::uint8_t background) {
    before.fill(Guard);
    after.fill(Guard);
    frame.fill(background);
  }

  // Where the first guard byte was written, in words; empty when none was.
  std::string Stray() const {
    for (std::size_t i = 0; i < GuardBytes; ++i) {
      if (before[i] != Guard) return std::to_string(GuardBytes - i) + " bytes before the frame";
      if (after[i] != Guard) return "byte " + std::to_string(i) + " after the frame";
    }
    return {};
  }

  // Whether no guard byte was written.
  bool GuardsIntact() const { return Stray().empty(); }
};
