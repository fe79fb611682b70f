// Where the 4:3 picture goes in an area of pixels or character cells, centred and letterboxed.
#pragma once

#include <algorithm>

namespace platform {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The largest 4:3 picture that fits width x height units, each unit unitAspect (its width over
// its height) in shape: 1 for square pixels, about 0.5 for terminal cells. Never empty.
inline PictureRect FitPicture(int width, int height, double unitAspect = 1.0) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  PictureRect rect;
  // Width in units of a picture as tall as the area.
  const double fullHeightWidth = height * 4.0 / (3.0 * unitAspect);
  if (fullHeightWidth <= width + 0.5) {
    rect.height = height;
    rect.width = std::clamp(static_cast<int>(fullHeightWidth + 0.5), 1, width);
  } else {
    rect.width = width;
    rect.height = std::clamp(static_cast<int>(width * 3.0 * unitAspect / 4.0 + 0.5), 1, height);
  }
  rect.x = (width - rect.width) / 2;
  rect.y = (height - rect.height) / 2;
  return rect;
}

}  // namespace platform
