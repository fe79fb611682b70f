#include "platform/terminal/chafa_picture.h"

#include <chafa.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace platform {

namespace {

// Appends value in decimal, without going through a formatter.
void AppendNumber(std::string& out, int value) {
  std::array<char, 12> digits;
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out.push_back(digits[--count]);
}

// Terminals with 24-bit colour announce it in COLORTERM.
bool ColourTermSaysTruecolor() {
  const char* value = std::getenv("COLORTERM");
  if (value == nullptr) return false;
  const std::string_view colours(value);
  return colours == "truecolor" || colours == "24bit";
}

// The cursor to 0-based row and column.
void AppendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out.push_back(';');
  AppendNumber(out, column + 1);
  out.push_back('H');
}

}  // namespace

struct ChafaPicture::Chafa {
  ChafaTermInfo* termInfo = nullptr;
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  bool truecolor = false;
  std::array<std::uint8_t, FrameSize * 3> rgb{};

  // Finds out what the terminal can do, from its name and what it announces.
  Chafa() {
    ChafaTermDb* known = chafa_term_db_get_default();
    termInfo = chafa_term_db_detect(known, environ);
    if (ColourTermSaysTruecolor() &&
        !chafa_term_info_have_seq(termInfo, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT)) {
      // The terminal says so itself, whatever its name tells chafa.
      ChafaTermInfo* full = chafa_term_db_get_fallback_info(known);
      chafa_term_info_supplement(termInfo, full);
      chafa_term_info_unref(full);
    }
    truecolor = chafa_term_info_have_seq(termInfo, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT);
    config = chafa_canvas_config_new();
    chafa_canvas_config_set_canvas_mode(
        config, truecolor ? CHAFA_CANVAS_MODE_TRUECOLOR : CHAFA_CANVAS_MODE_INDEXED_256);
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
    if (canvas != nullptr) chafa_canvas_unref(canvas);
    chafa_canvas_config_set_geometry(config, columns, rows);
    canvas = chafa_canvas_new(config);
  }
};

TerminalSize ReadTerminalSize(int fd) {
  TerminalSize size;
  winsize window{};
  if (ioctl(fd, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0) return size;
  size.columns = window.ws_col;
  size.rows = window.ws_row;
  if (window.ws_xpixel > 0 && window.ws_ypixel > 0) {
    const double aspect = (static_cast<double>(window.ws_xpixel) / window.ws_col) /
                          (static_cast<double>(window.ws_ypixel) / window.ws_row);
    size.cellAspect = std::clamp(aspect, 0.2, 2.0);
  }
  return size;
}

ChafaPicture::ChafaPicture(Aspect aspect) : chafa_(std::make_unique<Chafa>()), aspect_(aspect) {}

ChafaPicture::~ChafaPicture() = default;

bool ChafaPicture::Truecolor() const {
  return chafa_->truecolor;
}

bool ChafaPicture::Render(const FrameBytes& frame, const PaletteBytes& palette,
                          const TerminalSize& size, std::string& out) {
  const bool erase = !haveSize_ || !(size == size_);
  if (erase) {
    size_ = size;
    haveSize_ = true;
    placed_ = FitPicture(size.columns, size.rows, size.cellAspect, aspect_);
    chafa_->Resize(placed_.width, placed_.height);
    out += EraseSequence;
  }

  std::array<std::array<std::uint8_t, 3>, PaletteEntries> colours;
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
    AppendCursorMove(out, placed_.y + row, placed_.x);
    out += rows.substr(begin, end - begin);
    begin = end + 1;
  }
  out += "\x1b[0m";
  g_string_free(text, TRUE);
  return erase;
}

}  // namespace platform
