#include "platform/capture/raw_recorder.h"

#include <cstdio>

namespace platform {

namespace {

class RawRecorder final : public Recorder {
 public:
  explicit RawRecorder(std::FILE* file) : file_(file) {}
  ~RawRecorder() override { std::fclose(file_); }

  // Flushed frame by frame, so that a run-time error stop keeps every frame shown before it.
  void Record(const FrameBytes& frame, const PaletteBytes& palette) override {
    std::fwrite(palette.data(), 1, palette.size(), file_);
    std::fwrite(frame.data(), 1, frame.size(), file_);
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
};

}  // namespace

std::unique_ptr<Recorder> OpenRawRecorder(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return nullptr;
  return std::make_unique<RawRecorder>(file);
}

}  // namespace platform
