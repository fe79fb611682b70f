#include "platform/capture/raw_recorder.h"

#include "platform/capture/capture_file.h"

namespace platform {

namespace {

class RawRecorder final : public Recorder {
 public:
  explicit RawRecorder(CaptureFile file) : file_(std::move(file)) {}
  ~RawRecorder() override { Finish(); }

  // Written frame by frame, so that a run-time error stop keeps every frame shown before it. A
  // record that did not get in whole is cut off again: the file holds whole records only.
  std::string Record(const FrameBytes& frame, const PaletteBytes& palette) override {
    if (!failure_.empty()) return failure_;
    failure_ = file_.Append(palette.data(), palette.size());
    if (failure_.empty()) failure_ = file_.Append(frame.data(), frame.size());
    if (!failure_.empty()) {
      file_.CutTo(end_);
      return failure_;
    }
    end_ += static_cast<off_t>(palette.size() + frame.size());
    return {};
  }

  std::string Finish() override {
    std::string cause = file_.Close();
    return failure_.empty() ? cause : failure_;
  }

 private:
  CaptureFile file_;
  off_t end_ = 0;  // where the last whole record ends
  std::string failure_;
};

}  // namespace

std::variant<std::unique_ptr<Recorder>, std::string> OpenRawRecorder(const std::string& path) {
  auto file = CaptureFile::Create(path, CaptureFile::Kind::Stream);
  if (auto* cause = std::get_if<std::string>(&file)) return *cause;
  return std::make_unique<RawRecorder>(std::move(std::get<CaptureFile>(file)));
}

}  // namespace platform
