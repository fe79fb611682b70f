#include "platform/capture/gif_recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Width over height of a mode-13h pixel on a 4:3 monitor, 5:6, as GIF's (ratio * 64 - 15).
constexpr GifByteType PixelAspectByte = 38;

// A GIF delay has 16 bits; a still picture longer than this is split into several frames.
constexpr std::int64_t LongestDelay = 60000;

constexpr GifByteType Trailer = ';';

class GifRecorder final : public Recorder {
 public:
  // Writes into fd, the file opened at path; nothing is written until Open.
  GifRecorder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}

  // Puts a final frame left out into the file, and closes it.
  ~GifRecorder() override {
    if (!failed_ && gif_ != nullptr && lastLeftOut_) {
      // The final picture belongs in the file even when it came too soon after the one before.
      SetDelay(GifMinimumDelay);
      const std::int64_t start = heldStart_ + GifMinimumDelay;
      WriteFrame(leftOut_, leftOutPalette_, start,
                 std::max<std::int64_t>(GifMinimumDelay, GifHundredths(count_) - start));
    }
    if (gif_ != nullptr) {
      int error = 0;
      EGifCloseFile(gif_, &error);  // writes the trailer again, where it already stands
      Flush();
    }
    if (colours_ != nullptr) GifFreeMapObject(colours_);
    close(fd_);
    if (failed_)
      std::fprintf(stderr, "FACETOR_CAPTURE=%s: the capture could not be written completely\n",
                   path_.c_str());
  }

  // Starts the file: the screen of 320x200 and the loop for ever.
  bool Open() {
    int error = 0;
    gif_ = EGifOpen(this, Output, &error);
    colours_ = GifMakeMapObject(PaletteEntries, nullptr);
    if (gif_ == nullptr || colours_ == nullptr) return false;
    EGifSetGifVersion(gif_, true);
    gif_->AspectByte = PixelAspectByte;
    static constexpr GifByteType Netscape[] = "NETSCAPE2.0";
    static constexpr GifByteType LoopForever[] = {1, 0, 0};
    const bool started =
        EGifPutScreenDesc(gif_, FrameWidth, FrameHeight, 8, 0, nullptr) == GIF_OK &&
        EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
        EGifPutExtensionBlock(gif_, 11, Netscape) == GIF_OK &&
        EGifPutExtensionBlock(gif_, 3, LoopForever) == GIF_OK &&
        EGifPutExtensionTrailer(gif_) == GIF_OK;
    return started && Flush();
  }

  // Frame n is on the screen from GifHundredths(n) until GifHundredths(n + 1). It goes into the
  // file at the first hundredth of that time at which the last frame in the file has lasted the
  // shortest delay; if there is none, it is left out, unless it turns out to be the last.
  void Record(const FrameBytes& frame, const PaletteBytes& palette) override {
    if (failed_) return;
    const std::int64_t start = GifHundredths(count_++);
    const std::int64_t end = GifHundredths(count_);
    const bool same = holding_ && frame == held_ && palette == heldPalette_;
    const std::int64_t earliest = holding_ ? std::max(start, heldStart_ + GifMinimumDelay) : start;
    const bool tooLong = same && start - heldStart_ > LongestDelay;
    if ((!same || tooLong) && earliest < end) {
      if (holding_) SetDelay(earliest - heldStart_);
      held_ = frame;
      heldPalette_ = palette;
      holding_ = true;
      lastLeftOut_ = false;
      WriteFrame(held_, heldPalette_, earliest,
                 std::max<std::int64_t>(GifMinimumDelay, end - earliest));
      return;
    }
    lastLeftOut_ = !same;
    if (lastLeftOut_) {
      leftOut_ = frame;
      leftOutPalette_ = palette;
    }
    SetDelay(std::max<std::int64_t>(GifMinimumDelay, end - heldStart_));
  }

 private:
  // giflib's writer: everything it produces waits in buffer_ until Flush puts it in the file.
  static int Output(GifFileType* gif, const GifByteType* data, int size) {
    auto* self = static_cast<GifRecorder*>(gif->UserData);
    self->buffer_.insert(self->buffer_.end(), data, data + size);
    return size;
  }

  // Writes size bytes at offset; a failure ends the recording.
  bool WriteAt(const void* data, std::size_t size, off_t offset) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
      const ssize_t written = pwrite(fd_, bytes, size, offset);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failed_ = true;
        return false;
      }
      bytes += written;
      size -= static_cast<std::size_t>(written);
      offset += written;
    }
    return true;
  }

  // Appends what giflib wrote and a trailer after it, so that the file is complete as it stands;
  // the next frame goes over the trailer.
  bool Flush() {
    if (failed_) return false;
    if (!WriteAt(buffer_.data(), buffer_.size(), end_)) return false;
    end_ += static_cast<off_t>(buffer_.size());
    buffer_.clear();
    return WriteAt(&Trailer, 1, end_);
  }

  // Writes one frame that starts at start (hundredths) and lasts delay.
  void WriteFrame(FrameBytes& frame, const PaletteBytes& palette, std::int64_t start,
                  std::int64_t delay) {
    for (int i = 0; i < PaletteEntries; ++i) {
      colours_->Colors[i] = {Widen(palette[i * 3]), Widen(palette[i * 3 + 1]),
                             Widen(palette[i * 3 + 2])};
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // The extension is introducer, label and size, then flags and the two bytes of the delay.
    const off_t delayAt = end_ + static_cast<off_t>(buffer_.size()) + 4;
    // giflib may mask the pixels it is given in place; frame is our own copy.
    const bool written =
        EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK &&
        EGifPutImageDesc(gif_, 0, 0, FrameWidth, FrameHeight, false, colours_) == GIF_OK &&
        EGifPutLine(gif_, frame.data(), FrameSize) == GIF_OK;
    if (!written) {
      failed_ = true;
      return;
    }
    if (!Flush()) return;
    heldStart_ = start;
    heldDelayAt_ = delayAt;
    heldDelay_ = delay;
  }

  // Changes how long the last frame in the file lasts.
  void SetDelay(std::int64_t delay) {
    if (delay == heldDelay_ || failed_) return;
    const GifByteType bytes[2] = {static_cast<GifByteType>(delay & 0xFF),
                                  static_cast<GifByteType>(delay >> 8)};
    if (WriteAt(bytes, sizeof bytes, heldDelayAt_)) heldDelay_ = delay;
  }

  std::string path_;
  int fd_;
  GifFileType* gif_ = nullptr;
  ColorMapObject* colours_ = nullptr;
  std::vector<GifByteType> buffer_;
  off_t end_ = 0;  // where the trailer stands
  bool failed_ = false;

  std::int64_t count_ = 0;  // frames recorded
  // The last frame in the file: its picture, start, delay and where its delay is written.
  bool holding_ = false;
  FrameBytes held_{};
  PaletteBytes heldPalette_{};
  std::int64_t heldStart_ = 0;
  std::int64_t heldDelay_ = 0;
  off_t heldDelayAt_ = 0;
  // The last frame recorded, when it was left out for coming too soon.
  bool lastLeftOut_ = false;
  FrameBytes leftOut_{};
  PaletteBytes leftOutPalette_{};
};

}  // namespace

std::unique_ptr<Recorder> OpenGifRecorder(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  auto recorder = std::make_unique<GifRecorder>(path, fd);
  if (!recorder->Open()) return nullptr;
  return recorder;
}

}  // namespace platform
