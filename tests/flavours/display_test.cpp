// The display: the shade ramp of each program, clearing and presenting.
#include <gtest/gtest.h>

#include <array>

#include "display/display.h"
#include "flavour/flavour.h"

namespace {

// The palette is one flat run with three values to a colour, so entry 16 is read from elements 48,
// 49 and 50.
std::array<int, 3> Entry(int index) {
  return {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]};
}

}  // namespace

TEST(DisplayTest, OpenLoadsThisProgramsShadeRampOverTheDefaultPalette) {
  OpenDisplay();
  EXPECT_EQ(Entry(0), (std::array{0, 0, 0}));
  // Only the ramp differs between the programs; entry 0 and the entries from 33 on are checked
  // against the same values in both builds.
  if constexpr (GreyRamp) {
    EXPECT_EQ(Entry(16), (std::array{16, 16, 16}));
    EXPECT_EQ(Entry(32), (std::array{32, 32, 32}));
  } else {
    EXPECT_EQ(Entry(16), (std::array{0, 16, 16}));
    EXPECT_EQ(Entry(32), (std::array{0, 32, 32}));
  }
  EXPECT_EQ(Entry(33), (std::array{16, 0, 63}));  // the mode's default from here on
  EXPECT_EQ(Entry(40), (std::array{63, 0, 0}));
  EXPECT_EQ(Entry(255), (std::array{0, 0, 0}));
  CloseDisplay();
  EXPECT_EQ(backBuffer, nullptr);
}

TEST(DisplayTest, ClearStoresTheLowByteAndPresentCopiesTheWholeFrame) {
  OpenDisplay();
  // The two bytes of 0x1234 differ, so a fill that used the high byte would show up as 0x12.
  ClearBuffer(0x1234, *backBuffer);
  for (std::uint8_t byte : *backBuffer) ASSERT_EQ(byte, 0x34);
  (*backBuffer)[63999] = 9;
  PresentBuffer(*backBuffer, videoMemory);
  // The last byte was changed after the clear, so a copy that stopped short of the frame's end
  // would fail here.
  EXPECT_EQ(videoMemory, *backBuffer);
  EXPECT_EQ((*backBuffer)[63999], 9);
  CloseDisplay();
}
