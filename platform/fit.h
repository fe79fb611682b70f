// Where the picture goes in an area of pixels or character cells, centred and letterboxed.
#pragma once

#include <algorithm>

namespace platform {

// The shape of the picture: 4:3 as on a 4:3 monitor (pixels 1.2 times as tall as wide), or the
// frame's own 16:10 (square pixels).
enum class Aspect { Monitor, Square };

// The picture's width and height in proportion.
struct Proportion {
  double across;
  double down;
};

constexpr Proportion PictureProportion(Aspect aspect) {
  return aspect == Aspect::Square ? Proportion{16.0, 10.0} : Proportion{4.0, 3.0};
}

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const PictureRect&) const = default;
};

// The largest picture of the aspect that fits width x height units, each unit unitAspect (its
// width over its height) in shape: 1 for square pixels, about 0.5 for terminal cells. Never empty.
inline PictureRect FitPicture(int width, int height, double unitAspect = 1.0,
                              Aspect aspect = Aspect::Monitor) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const Proportion shape = PictureProportion(aspect);
  PictureRect rect;
  // Width in units of a picture as tall as the area.
  const double fullHeightWidth = height * shape.across / (shape.down * unitAspect);
  if (fullHeightWidth <= width + 0.5) {
    rect.height = height;
    rect.width = std::clamp(static_cast<int>(fullHeightWidth + 0.5), 1, width);
  } else {
    rect.width = width;
    rect.height = std::clamp(static_cast<int>(width * shape.down * unitAspect / shape.across + 0.5),
                             1, height);
  }
  rect.x = (width - rect.width) / 2;
  rect.y = (height - rect.height) / 2;
  return rect;
}

}  // namespace platform
