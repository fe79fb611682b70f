#include "platform/platform.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>

#include "fast/level.h"
#include "platform/backends.h"
#include "platform/ending.h"
#include "platform/lost.h"
#include "platform/options.h"
#include "platform/printable.h"
#include "platform/recorder.h"
#include "platform/screen.h"
#include "platform/standard_streams.h"
#include "runtime/stop.h"

namespace platform {

namespace {

// The run's settings, the open screen and the capture: one of each for the whole run.
struct Session {
  bool started = false;  // Start has read the settings: only then is there a screen to open
  std::string programName;
  std::string title;  // the window's
  Options options;
  std::unique_ptr<Recorder> recorder;
  std::unique_ptr<Screen> screen;
  long keyTests = 0;
  long framesRecorded = 0;
};

// The exit code of a run whose capture could not be written: EX_IOERR of sysexits.h, apart from
// the settings' 2 and from every run-time error number.
constexpr int CaptureFailedCode = 74;

Session session;

[[noreturn]] void Refuse(const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", session.programName.c_str(), reason.c_str());
  std::exit(2);
}

// The line telling that the capture stopped at the given frame, and why.
void TellCaptureFailure(long frame, const std::string& cause) {
  std::fprintf(stderr, "%s: FACETOR_CAPTURE=%s: frame %ld could not be written: %s\n",
               session.programName.c_str(), Printable(session.options.capture).c_str(), frame,
               cause.c_str());
}

// Completes the capture file; tells whether everything recorded got into it, and if not, says so.
// With no capture left to keep whole, an ending signal ends the program at once again.
bool FinishCapture() {
  if (!session.recorder) return true;
  const std::string cause = session.recorder->Finish();
  session.recorder.reset();
  HoldEndings(false);
  if (cause.empty()) return true;
  TellCaptureFailure(session.framesRecorded, cause);
  return false;
}

// Ends the run for a signal that came while the capture held it off (SIGINT, SIGTERM, SIGHUP),
// now that the capture is whole: the screen closed and the capture completed as at a normal end,
// then the end the signal asked for, with its status.
void EndIfSignalled() {
  const int signal = EndingSignal();
  if (signal == 0) return;
  session.screen.reset();
  FinishCapture();
  std::fflush(stdout);
  EndBySignal(signal);
}

// Every end of the program gives the console back first, so that the last line is readable. A
// capture that fails only now keeps the stop's own code when it has one.
void StopProgram(int code, const std::string& line) {
  session.screen.reset();
  const bool captured = FinishCapture();
  EndIfSignalled();
  if (!line.empty()) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  std::exit(code == 0 && !captured ? CaptureFailedCode : code);
}

}  // namespace

void EndForLostDisplay(std::string_view why) {
  // The screen's connection is gone: closing it would wait for an answer that never comes.
  static_cast<void>(session.screen.release());
  FinishCapture();
  std::fflush(stdout);
  std::fprintf(stderr, "%s: the display was lost (%.*s)\n", session.programName.c_str(),
               static_cast<int>(why.size()), why.data());
  std::_Exit(DisplayLostExit);
}

void Start(std::string_view programName, std::string_view shownFile) {
  OpenClosedStandardStreams();
  session.programName = programName;
  session.title = programName;
  // The file's own name, as viewers of pictures title their windows.
  if (const std::string_view name = shownFile.substr(shownFile.find_last_of('/') + 1);
      !name.empty())
    session.title += ": " + Printable(name);
  auto options = ReadOptions();
  if (auto* reason = std::get_if<std::string>(&options)) Refuse(*reason);
  session.options = std::get<Options>(options);
  HandleEndingSignals();
  if (!session.options.capture.empty()) {
    // A capture pipe whose reader has gone, or a capture beyond the file-size limit
    // (`ulimit -f`), is a failed write to tell of, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // A signal that ends the run lets the frame being written finish first.
    HoldEndings(true);
    auto recorder = OpenRecorder(session.options.capture);
    if (auto* made = std::get_if<std::unique_ptr<Recorder>>(&recorder))
      session.recorder = std::move(*made);
    EndIfSignalled();
    if (auto* reason = std::get_if<std::string>(&recorder)) Refuse(*reason);
  }
  if (auto reason = CheckScreen(session.options.display); !reason.empty()) Refuse(reason);
  if (session.options.engineLevel) fast::SetEngineLevel(*session.options.engineLevel);
  SetStopHandler(StopProgram);
  session.started = true;
}

void OpenScreen() {
  if (session.screen || !session.started) return;
  bool watchInput = !session.options.frames.has_value();
  auto screen = OpenBackend(session.options, session.programName, session.title, watchInput);
  if (auto* reason = std::get_if<std::string>(&screen)) Refuse(*reason);
  session.screen = std::move(std::get<std::unique_ptr<Screen>>(screen));
  EndIfSignalled();
}

void ShowFrame(const FrameBytes& frame, const PaletteBytes& palette) {
  if (session.screen) session.screen->Present(frame, palette);
  if (!session.recorder) return;
  ++session.framesRecorded;
  if (std::string cause = session.recorder->Record(frame, palette); !cause.empty()) {
    // The run ends here: the frames before are in the file, complete.
    session.screen.reset();
    session.recorder.reset();
    TellCaptureFailure(session.framesRecorded, cause);
    std::exit(CaptureFailedCode);
  }
  EndIfSignalled();
}

void WaitRetrace() {
  if (session.screen) session.screen->WaitRetrace();
  EndIfSignalled();
}

bool KeyPending() {
  EndIfSignalled();
  ++session.keyTests;
  bool pending = session.screen && session.screen->KeyPending();
  return pending || (session.options.frames && session.keyTests >= *session.options.frames);
}

void CloseScreen() {
  session.screen.reset();
  // Back in text mode the picture has ended, and so has its capture.
  const bool captured = FinishCapture();
  EndIfSignalled();
  if (!captured) std::exit(CaptureFailedCode);
}

void WriteLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace platform
