#include "platform/capture/png_recorder.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

namespace {

// Wider numbers make no sensible file name.
constexpr int WidestNumber = 20;

constexpr const char* PatternHelp =
    "a PNG capture names its frames with one %d, such as frames/f%04d.png";

class PngRecorder final : public Recorder {
 public:
  // Names frame n by pattern; path is the setting, for messages.
  PngRecorder(std::string path, FrameNamePattern pattern)
      : path_(std::move(path)), pattern_(std::move(pattern)) {}

  // Tells, at the end, of a frame that could not be written.
  ~PngRecorder() override {
    if (failed_)
      std::fprintf(stderr, "FACETOR_CAPTURE=%s: frame %ld could not be written\n", path_.c_str(),
                   count_);
  }

  // Writes the frame into the next numbered file.
  void Record(const FrameBytes& frame, const PaletteBytes& palette) override {
    if (failed_) return;
    ++count_;
    const std::string name = FrameName(pattern_, count_);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr || !WriteFramePng(file, frame, palette)) failed_ = true;
    if (file != nullptr && std::fclose(file) != 0) failed_ = true;
    if (failed_) std::remove(name.c_str());
  }

 private:
  std::string path_;
  FrameNamePattern pattern_;
  long count_ = 0;
  bool failed_ = false;
};

}  // namespace

bool WriteFramePng(std::FILE* file, const FrameBytes& frame, const PaletteBytes& palette) {
  std::array<png_byte, PaletteEntries * 3> colours;
  for (int i = 0; i < PaletteEntries * 3; ++i) colours[i] = Widen(palette[i]);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = FrameWidth;
  image.height = FrameHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.flags = PNG_IMAGE_FLAG_FAST;  // a frame every 14 ms: speed before size
  image.colormap_entries = PaletteEntries;
  const bool written =
      png_image_write_to_stdio(&image, file, 0, frame.data(), FrameWidth, colours.data()) != 0;
  png_image_free(&image);
  return written && std::fflush(file) == 0 && std::ferror(file) == 0;
}

std::variant<FrameNamePattern, std::string> ParseFrameNamePattern(std::string_view name) {
  const std::size_t percent = name.find('%');
  if (percent == std::string_view::npos) return std::string(PatternHelp);
  FrameNamePattern pattern;
  pattern.before = name.substr(0, percent);
  std::size_t at = percent + 1;
  if (at < name.size() && name[at] == '0') {
    pattern.zeroPadded = true;
    ++at;
  }
  if (at < name.size() && name[at] >= '1' && name[at] <= '9') {
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') {
      pattern.width = pattern.width * 10 + (name[at] - '0');
      if (pattern.width > WidestNumber)
        return "the frame number is at most " + std::to_string(WidestNumber) + " digits wide";
      ++at;
    }
  }
  if (at >= name.size() || name[at] != 'd') return std::string(PatternHelp);
  pattern.after = name.substr(at + 1);
  if (pattern.after.find('%') != std::string::npos) return std::string(PatternHelp);
  return pattern;
}

std::string FrameName(const FrameNamePattern& pattern, long number) {
  std::string digits = std::to_string(number);
  const std::size_t width = static_cast<std::size_t>(pattern.width);
  if (digits.size() < width)
    digits.insert(0, width - digits.size(), pattern.zeroPadded ? '0' : ' ');
  return pattern.before + digits + pattern.after;
}

std::variant<std::unique_ptr<Recorder>, std::string> OpenPngRecorder(const std::string& path) {
  auto pattern = ParseFrameNamePattern(path);
  if (auto* reason = std::get_if<std::string>(&pattern)) return *reason;
  const std::string first = FrameName(std::get<FrameNamePattern>(pattern), 1);
  const std::size_t slash = first.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : first.substr(0, slash + 1);
  if (access(folder.c_str(), W_OK | X_OK) != 0) return "cannot write into the folder " + folder;
  return std::make_unique<PngRecorder>(path, std::move(std::get<FrameNamePattern>(pattern)));
}

}  // namespace platform
