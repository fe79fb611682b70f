/*
 * Turns a palette-indexed frame into terminal text through chafa's symbol canvas. Place fits the
 * picture to the terminal and makes a canvas of that many cells, so it has to run before the first
 * Draw, which paints into that canvas. Draw expands the indices to RGB, has chafa print the
 * canvas, and copies the printed rows out one by one, each behind its own cursor move.
 */
#include "platform/terminal/chafa_picture.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/terminal/escapes.h"

namespace platform {

struct ChafaPicture::Chafa {
  ChafaTermInfo* termInfo;
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  std::array<std::uint8_t, FrameSize * 3> rgb{};

  explicit Chafa(const TerminalInfo& terminal) : termInfo(terminal.Chafa()) {
    // A reference of its own, given back in the destructor, keeps the terminal info alive as long
    // as this object.
    chafa_term_info_ref(termInfo);
    // Its pool would take every core for a picture no better than one core's.
    chafa_set_n_threads(1);
    config = chafa_canvas_config_new();
    chafa_canvas_config_set_canvas_mode(config, terminal.Truecolour()
                                                    ? CHAFA_CANVAS_MODE_TRUECOLOR
                                                    : CHAFA_CANVAS_MODE_INDEXED_256);
    // The frames are flat colour; dithering would only add noise.
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
  }

  // Gives chafa its objects back.
  ~Chafa() {
    if (canvas != nullptr) chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    chafa_term_info_unref(termInfo);
  }

  // A canvas of this many cells.
  void Resize(int columns, int rows) {
    // A canvas keeps its own copy of the config it was made from, so a new size takes a new
    // canvas.
    if (canvas != nullptr) chafa_canvas_unref(canvas);
    chafa_canvas_config_set_geometry(config, columns, rows);
    canvas = chafa_canvas_new(config);
  }
};

ChafaPicture::ChafaPicture(const TerminalInfo& terminal, Aspect aspect)
    : TerminalPicture(aspect), chafa_(std::make_unique<Chafa>(terminal)) {}

// Defined here because deleting the unique_ptr's Chafa needs the complete type, which the header
// only declares.
ChafaPicture::~ChafaPicture() = default;

void ChafaPicture::Place(const TerminalSize& size, Aspect aspect) {
  placed_ = FitOnTerminal(size, aspect);
  chafa_->Resize(placed_.width, placed_.height);
}

void ChafaPicture::Draw(const FrameBytes& frame, const PaletteBytes& palette, int,
                        std::string& out) {
  std::array<std::array<std::uint8_t, 3>, PaletteEntries> colours;
  // Widening each palette entry once leaves only a three-byte copy for each pixel.
  for (int i = 0; i < PaletteEntries; ++i) {
    for (int c = 0; c < 3; ++c) colours[i][c] = Widen(palette[i * 3 + c]);
  }
  auto rgb = chafa_->rgb.begin();
  for (std::uint8_t index : frame)
    rgb = std::copy(colours[index].begin(), colours[index].end(), rgb);
  chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGB8, chafa_->rgb.data(), FrameWidth,
                               FrameHeight, FrameWidth * 3);

  GString* text = chafa_canvas_print(chafa_->canvas, chafa_->termInfo);
  // Chafa separates the rows by newlines; each row goes to its own place instead.
  const std::string_view rows(text->str, text->len);
  std::size_t begin = 0;
  for (int row = 0; row < placed_.height && begin <= rows.size(); ++row) {
    std::size_t end = rows.find('\n', begin);
    if (end == std::string_view::npos) end = rows.size();
    AppendCursorTo(out, placed_.y + row, placed_.x);
    out += rows.substr(begin, end - begin);
    // After a last row without a newline, begin is one past the size, which ends the loop:
    // "ab\ncd" gives begin 3, then 6 against a size of 5.
    begin = end + 1;
  }
  // Resets the colours, so that text written afterwards does not take on the last cell's.
  out += "\x1b[0m";
  // The printed string belongs to the caller; rows points into it, so it is freed only after the
  // copying.
  g_string_free(text, TRUE);
}

}  // namespace platform
