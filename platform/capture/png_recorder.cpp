#include "platform/capture/png_recorder.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/capture/capture_file.h"
#include "platform/printable.h"

namespace platform {

namespace {

// Wider numbers make no sensible file name.
constexpr int WidestNumber = 20;

constexpr const char* PatternHelp =
    "a PNG capture names its frames with one %d, such as frames/f%04d.png";

// Encodes the frame as an indexed 320x200 PNG in its palette's colours into png; gives libpng's
// reason when it cannot. In memory, so that every write of the file is the caller's own.
std::string EncodeFramePng(const FrameBytes& frame, const PaletteBytes& palette,
                           std::vector<unsigned char>& png) {
  std::array<png_byte, PaletteEntries * 3> colours;
  for (int i = 0; i < PaletteEntries * 3; ++i) colours[i] = Widen(palette[i]);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = FrameWidth;
  image.height = FrameHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.flags = PNG_IMAGE_FLAG_FAST;  // a frame every 14 ms: speed before size
  image.colormap_entries = PaletteEntries;
  png.resize(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t size = png.size();
  const bool encoded = png_image_write_to_memory(&image, png.data(), &size, 0, frame.data(),
                                                 FrameWidth, colours.data()) != 0;
  std::string reason = encoded ? "" : image.message;
  png_image_free(&image);
  png.resize(encoded ? size : 0);
  return reason;
}

class PngRecorder final : public Recorder {
 public:
  // Frame 1's file is open from the start, and stays open to the end: its lock keeps another
  // program off the same sequence of names.
  PngRecorder(FrameNamePattern pattern, CaptureFile first)
      : pattern_(std::move(pattern)), first_(std::move(first)) {}
  ~PngRecorder() override { static_cast<void>(Finish()); }

  // Writes the frame into the next numbered file. A file that could not be written whole is
  // removed again, so that every file there is a whole frame.
  std::string Record(const FrameBytes& frame, const PaletteBytes& palette) override {
    if (!failure_.empty()) return failure_;
    ++count_;
    if (std::string cause = EncodeFramePng(frame, palette, encoded_); !cause.empty())
      failure_ = cause;
    else if (count_ == 1)
      failure_ = WriteFirst();
    else
      failure_ = WriteFile(FrameName(pattern_, count_));
    return failure_;
  }

  // Lets go of frame 1's file; removes it when it was made for a run that then made no frame.
  std::string Finish() override {
    if (finished_) return failure_;
    finished_ = true;
    if (count_ == 0 && first_.Made()) unlink(FrameName(pattern_, 1).c_str());
    std::string cause = first_.Close();
    if (failure_.empty()) failure_ = cause;
    return failure_;
  }

 private:
  // Puts the frame encoded into frame 1's file, open since the start.
  std::string WriteFirst() {
    first_.CutTo(0);
    std::string cause = first_.Append(encoded_.data(), encoded_.size());
    if (!cause.empty()) {
      static_cast<void>(first_.Close());
      unlink(FrameName(pattern_, 1).c_str());
    }
    return cause;
  }

  // Puts the frame encoded into the named file, which must be a regular file: a FIFO there would
  // hold the run, a device would take a picture for who knows what. Gives the cause of a failure.
  std::string WriteFile(const std::string& name) {
    auto file = CaptureFile::Create(name, CaptureFile::Kind::Regular);
    if (auto* cause = std::get_if<std::string>(&file)) return *cause;
    std::string cause = std::get<CaptureFile>(file).Append(encoded_.data(), encoded_.size());
    std::string closed = std::get<CaptureFile>(file).Close();
    if (cause.empty()) cause = closed;
    if (!cause.empty()) unlink(name.c_str());
    return cause;
  }

  FrameNamePattern pattern_;
  CaptureFile first_;
  long count_ = 0;
  std::vector<unsigned char> encoded_;
  std::string failure_;
  bool finished_ = false;
};

}  // namespace

bool WriteFramePng(std::FILE* file, const FrameBytes& frame, const PaletteBytes& palette) {
  std::vector<unsigned char> png;
  if (!EncodeFramePng(frame, palette, png).empty()) return false;
  return std::fwrite(png.data(), 1, png.size(), file) == png.size() && std::fflush(file) == 0 &&
         std::ferror(file) == 0;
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
  // Frame 1's file is made (or found) now, so that a name too long, a folder missing or not
  // writable, or another program on the same names, is refused before the run, not after it.
  const std::string first = FrameName(std::get<FrameNamePattern>(pattern), 1);
  auto file = CaptureFile::Open(first, CaptureFile::Kind::Regular);
  if (auto* cause = std::get_if<std::string>(&file))
    return "cannot write frame 1 as " + Printable(first) + ": " + *cause;
  return std::make_unique<PngRecorder>(std::move(std::get<FrameNamePattern>(pattern)),
                                       std::move(std::get<CaptureFile>(file)));
}

}  // namespace platform
