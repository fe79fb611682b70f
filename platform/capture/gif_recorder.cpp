#include "platform/capture/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <vector>

#include "platform/capture/capture_file.h"

namespace platform {

namespace {

// Width over height of a mode-13h pixel on a 4:3 monitor, 5:6, as GIF's (ratio * 64 - 15).
constexpr GifByteType PixelAspectByte = 38;

// A GIF delay has 16 bits; a still picture longer than this is split into several frames.
constexpr std::int64_t LongestDelay = 60000;

constexpr GifByteType Trailer = ';';

// What giflib says went wrong.
std::string GifCause(int error) {
  const char* cause = GifErrorString(error);
  return cause != nullptr ? cause : "giflib failed";
}

class GifRecorder final : public Recorder {
 public:
  // Writes into file; nothing is written until Open. A file that cannot be written at an offset
  // (a FIFO or a pipe that another program reads) gets the GIF as a stream, each frame once its
  // delay is known and the trailer at the end.
  explicit GifRecorder(CaptureFile file) : file_(std::move(file)), streaming_(!file_.Seekable()) {}

  // Completes the file, if Finish has not, and frees giflib's records.
  ~GifRecorder() override {
    static_cast<void>(Finish());
    if (colours_ != nullptr) GifFreeMapObject(colours_);
  }

  // Starts the file: the screen of 320x200 and the loop for ever. Gives the cause of a failure.
  std::string Open() {
    int error = 0;
    gif_ = EGifOpen(this, Output, &error);
    if (gif_ == nullptr) return GifCause(error);
    colours_ = GifMakeMapObject(PaletteEntries, nullptr);
    if (colours_ == nullptr) return "out of memory";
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
    if (!started) Fail(GifCause(gif_->Error));
    if (failure_.empty()) Flush();
    return failure_;
  }

  // Puts a final frame left out into the file, and closes it.
  std::string Finish() override {
    if (finished_) return failure_;
    finished_ = true;
    if (failure_.empty() && gif_ != nullptr && lastLeftOut_) {
      // The final picture belongs in the file even when it came too soon after the one before.
      SetDelay(GifMinimumDelay);
      const std::int64_t start = heldStart_ + GifMinimumDelay;
      WriteFrame(leftOut_, leftOutPalette_, start,
                 std::max<std::int64_t>(GifMinimumDelay, GifHundredths(count_) - start));
    }
    if (gif_ != nullptr) {
      // Its trailer goes into the buffer, and the file has one already.
      int error = 0;
      EGifCloseFile(gif_, &error);
      if (streaming_ && failure_.empty() && Append(unsent_.data(), unsent_.size()))
        Append(&Trailer, 1);
      gif_ = nullptr;
    }
    std::string cause = file_.Close();
    if (failure_.empty()) failure_ = cause;
    return failure_;
  }

  // Frame n is on the screen from GifHundredths(n) until GifHundredths(n + 1). It goes into the
  // file at the first hundredth of that time at which the last frame in the file has lasted the
  // shortest delay; if there is none, it is left out, unless it turns out to be the last.
  std::string Record(const FrameBytes& frame, const PaletteBytes& palette) override {
    if (!failure_.empty()) return failure_;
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
      return failure_;
    }
    lastLeftOut_ = !same;
    if (lastLeftOut_) {
      leftOut_ = frame;
      leftOutPalette_ = palette;
    }
    SetDelay(std::max<std::int64_t>(GifMinimumDelay, end - heldStart_));
    return failure_;
  }

 private:
  // giflib's writer: everything it produces waits in buffer_ until Flush puts it in the file.
  static int Output(GifFileType* gif, const GifByteType* data, int size) {
    auto* self = static_cast<GifRecorder*>(gif->UserData);
    self->buffer_.insert(self->buffer_.end(), data, data + size);
    return size;
  }

  // Keeps the first cause of a failure: the recording ends with it.
  void Fail(std::string cause) {
    if (failure_.empty()) failure_ = std::move(cause);
  }

  // Writes size bytes at offset; a failure ends the recording.
  bool WriteAt(const void* data, std::size_t size, off_t offset) {
    if (std::string cause = file_.WriteAt(data, size, offset); !cause.empty()) {
      Fail(std::move(cause));
      return false;
    }
    return true;
  }

  // Appends size bytes to a stream; a failure ends the recording.
  bool Append(const void* data, std::size_t size) {
    if (std::string cause = file_.Append(data, size); !cause.empty()) {
      Fail(std::move(cause));
      return false;
    }
    return true;
  }

  // Appends what giflib wrote and a trailer after it, so that the file is complete as it stands;
  // the next frame goes over the trailer. When that fails, the trailer goes back where it stood
  // and what came after it is cut off: the file stays complete with every frame before. A stream
  // gets what was held back before, and holds back what giflib wrote now.
  bool Flush() {
    if (streaming_) {
      const bool written = Append(unsent_.data(), unsent_.size());
      unsent_.swap(buffer_);
      buffer_.clear();
      return written;
    }
    const off_t size = static_cast<off_t>(buffer_.size());
    const bool written =
        WriteAt(buffer_.data(), buffer_.size(), end_) && WriteAt(&Trailer, 1, end_ + size);
    buffer_.clear();
    if (!written) {
      static_cast<void>(file_.WriteAt(&Trailer, 1, end_));
      file_.CutTo(end_ + 1);
      return false;
    }
    end_ += size;
    return true;
  }

  // Writes one frame that starts at start (hundredths) and lasts delay.
  void WriteFrame(FrameBytes& frame, const PaletteBytes& palette, std::int64_t start,
                  std::int64_t delay) {
    if (!failure_.empty()) return;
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
    // The extension is introducer, label and size, then flags and the two bytes of the delay: in
    // the file, or in a stream's bytes held back.
    const off_t delayAt = (streaming_ ? 0 : end_) + static_cast<off_t>(buffer_.size()) + 4;
    // giflib may mask the pixels it is given in place; frame is our own copy.
    const bool written =
        EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_OK &&
        EGifPutImageDesc(gif_, 0, 0, FrameWidth, FrameHeight, false, colours_) == GIF_OK &&
        EGifPutLine(gif_, frame.data(), FrameSize) == GIF_OK;
    if (!written) {
      Fail(GifCause(gif_->Error));
      return;
    }
    if (!Flush()) return;
    heldStart_ = start;
    heldDelayAt_ = delayAt;
    heldDelay_ = delay;
  }

  // Changes how long the last frame in the file lasts.
  void SetDelay(std::int64_t delay) {
    if (delay == heldDelay_ || !failure_.empty()) return;
    const GifByteType bytes[2] = {static_cast<GifByteType>(delay & 0xFF),
                                  static_cast<GifByteType>(delay >> 8)};
    if (streaming_) {
      std::copy(bytes, bytes + 2, unsent_.begin() + heldDelayAt_);
      heldDelay_ = delay;
    } else if (WriteAt(bytes, sizeof bytes, heldDelayAt_)) {
      heldDelay_ = delay;
    }
  }

  CaptureFile file_;
  GifFileType* gif_ = nullptr;
  ColorMapObject* colours_ = nullptr;
  bool streaming_;
  std::vector<GifByteType> buffer_;
  off_t end_ = 0;                    // where the trailer stands
  std::vector<GifByteType> unsent_;  // a stream's last frame, until its delay is known
  std::string failure_;
  bool finished_ = false;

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

std::variant<std::unique_ptr<Recorder>, std::string> OpenGifRecorder(const std::string& path) {
  auto file = CaptureFile::Create(path, CaptureFile::Kind::Stream);
  if (auto* cause = std::get_if<std::string>(&file)) return *cause;
  auto recorder = std::make_unique<GifRecorder>(std::move(std::get<CaptureFile>(file)));
  if (std::string cause = recorder->Open(); !cause.empty()) return cause;
  return recorder;
}

}  // namespace platform
