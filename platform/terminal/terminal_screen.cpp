#include "platform/terminal/terminal_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/pacer.h"
#include "platform/terminal/picture_choice.h"
#include "platform/terminal/terminal_answers.h"
#include "platform/terminal/terminal_mode.h"

namespace platform {

namespace {

// How long a terminal that took only part of a text is left to read before the next write: each
// write then fills much of its buffer, not only the few kilobytes read since the last one.
constexpr auto RestWhenFull = std::chrono::milliseconds(1);

// Turning a frame into text may take chafa several milliseconds, and a terminal may take its text
// slower still: neither may hold up the frame loop. So a drawing thread turns the newest frame
// into text while the loop goes on, and the loop itself writes the text out without blocking,
// between frames. Each text draws on what the one before it drew, so every text is written
// whole; the drawing thread makes the next only once the loop has taken the last. A frame that
// arrives meanwhile replaces the one waiting, so the picture is dropped rather than queued and
// never lags.
class TerminalScreen final : public Screen {
 public:
  // Takes the terminal and starts the drawing thread; output is the terminal opened for writing.
  TerminalScreen(bool watchInput, Aspect aspect, TerminalDrawing drawing, int output, int wakeUp)
      : watchInput_(watchInput),
        aspect_(aspect),
        drawing_(drawing),
        output_(output),
        wakeUp_(wakeUp) {
    // The terminal's answers come before the first frame, with the terminal already taken: they
    // must neither echo nor be read as keys.
    const TerminalFacts facts = ReadTerminalFacts();
    asked_ = ShouldAsk(drawing, facts);
    askedAt_ = std::chrono::steady_clock::now();
    if (asked_) AskTerminal(STDIN_FILENO, output_, AnswerTimeout, answers_);
    if (answers_.Done()) answers_.Settle();
    answered_ = answers_.Answers();
    drawing_ = ChooseDrawing(drawing, facts, answered_);
    mode_.EndPictureWith(PictureEnd(drawing_, answered_));
    // The drawing thread takes no signals: their handlers give the terminal back, which is safe
    // only on the thread that writes to the terminal, the frame loop's.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    drawer_ = std::thread([this] { Draw(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  // Stops the drawing thread; the terminal is given back after it.
  ~TerminalScreen() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    drawer_.join();
    if (AnswersMayCome()) ReadAnswersNow(STDIN_FILENO, answers_);  // not for the shell
    if (output_ != STDOUT_FILENO) close(output_);
    close(wakeUp_);
  }

  // Hands the frame to the drawing thread, in place of any still waiting.
  void Present(const FrameBytes& frame, const PaletteBytes& palette) override {
    {
      std::lock_guard lock(mutex_);
      waiting_.frame = frame;
      waiting_.palette = palette;
      frameWaiting_ = true;
    }
    wake_.notify_one();
    Pump();
  }

  // Sleeps until the next tick, writing the picture on as the terminal takes it.
  void WaitRetrace() override {
    const auto tick = pacer_.NextTick(RetracePacer::Clock::now());
    for (;;) {
      Pump();
      const auto now = RetracePacer::Clock::now();
      if (now >= tick) return;
      // A terminal that took only part of the text is left to take it in before the rest.
      const auto until = sent_ < text_.size() && now < writeAt_ ? std::min(tick, writeAt_) : tick;
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now);
      const timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                             static_cast<long>(left.count() % 1'000'000'000)};
      pollfd watched[2] = {{wakeUp_, POLLIN, 0}, {output_, POLLOUT, 0}};
      const nfds_t count = sent_ < text_.size() && now >= writeAt_ ? 2 : 1;
      if (ppoll(watched, count, &timeout, nullptr) > 0 && (watched[0].revents & POLLIN)) {
        std::uint64_t ignored;
        [[maybe_unused]] ssize_t got = read(wakeUp_, &ignored, sizeof ignored);
      }
    }
  }

  // Input waiting on standard input is a pending key; it is left there for the shell.
  bool KeyPending() override {
    if (!watchInput_) return false;
    if (AnswersMayCome()) {
      // Answers that come late are still taken out of the input, and only the rest is keys.
      ReadAnswersNow(STDIN_FILENO, answers_);
      if (answers_.Done()) answers_.Settle();
    }
    if (answers_.KeySeen()) return true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
  }

 private:
  struct Picture {
    FrameBytes frame;
    PaletteBytes palette;
  };

  // Whether the terminal was asked and its answers may still be coming.
  bool AnswersMayCome() const {
    return asked_ && !answers_.Done() &&
           std::chrono::steady_clock::now() - askedAt_ < LateAnswerWindow;
  }

  // The drawing thread: turns the newest frame into text whenever one is waiting and the last
  // text was taken.
  void Draw() {
    const std::unique_ptr<TerminalPicture> picture = MakePicture(drawing_, aspect_, answered_);
    Picture drawing;
    std::string text;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || (frameWaiting_ && !textReady_); });
        if (stop_) return;
        drawing = waiting_;
        frameWaiting_ = false;
      }
      if (TerminalMode::TakeRedrawRequest()) picture->ForgetScreen();
      text.assign(BeginUpdateSequence);
      picture->Render(drawing.frame, drawing.palette, ReadTerminalSize(output_),
                      TerminalPicture::Clock::now(), text);
      if (text.size() == std::size(BeginUpdateSequence) - 1) continue;  // nothing changed
      text += EndUpdateSequence;
      {
        std::lock_guard lock(mutex_);
        ready_.swap(text);
        textReady_ = true;
      }
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t put = write(wakeUp_, &one, sizeof one);
    }
  }

  // Writes as much of the current text as the terminal takes now; starts on the newest drawn text
  // once the current one is out. Nothing once a signal gave the terminal back.
  void Pump() {
    const TerminalMode::Writing writing;
    if (!writing.Taken()) return;
    if (sent_ < text_.size() && RetracePacer::Clock::now() < writeAt_) return;
    for (;;) {
      if (sent_ >= text_.size()) {
        std::lock_guard lock(mutex_);
        if (!textReady_) return;
        text_.swap(ready_);
        textReady_ = false;
        sent_ = 0;
        wake_.notify_one();  // a frame may be waiting for its turn
        if (broken_) return;
      }
      const ssize_t written = write(output_, text_.data() + sent_, text_.size() - sent_);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno != EAGAIN) {
        broken_ = true;  // the terminal is gone: nothing more is written
        sent_ = text_.size();
        return;
      }
      if (written > 0) sent_ += static_cast<std::size_t>(written);
      if (sent_ < text_.size()) {
        // Full for now: the rest goes out once the terminal has read a good part of it, in one
        // write rather than in one for each few kilobytes it reads meanwhile.
        writeAt_ = RetracePacer::Clock::now() + RestWhenFull;
        return;
      }
    }
  }

  bool watchInput_;
  Aspect aspect_;
  TerminalDrawing drawing_;
  int output_;
  int wakeUp_;
  TerminalMode mode_{TerminalMode::Part::Screen};
  RetracePacer pacer_;
  AnswerReader answers_;  // the frame loop's alone, once the drawing thread runs
  bool asked_ = false;
  std::chrono::steady_clock::time_point askedAt_;
  TerminalAnswers answered_;  // what the terminal answered before the first frame

  std::mutex mutex_;
  std::condition_variable wake_;
  Picture waiting_{};
  bool frameWaiting_ = false;
  bool stop_ = false;
  std::string ready_;
  bool textReady_ = false;

  // Only the frame loop writes to the terminal.
  std::string text_;
  std::size_t sent_ = 0;
  bool broken_ = false;
  RetracePacer::Clock::time_point writeAt_;  // no write before, the terminal being full

  std::thread drawer_;
};

}  // namespace

std::string CheckTerminal() {
  if (isatty(STDOUT_FILENO) != 1) return "standard output is not a terminal";
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::string_view(term) == "dumb")
    return "the terminal (TERM=dumb) cannot draw pictures";
  return {};
}

std::variant<std::unique_ptr<Screen>, std::string> OpenTerminalScreen(bool watchInput,
                                                                      Aspect aspect,
                                                                      TerminalDrawing drawing) {
  if (std::string reason = CheckTerminal(); !reason.empty()) return reason;
  // A second opening of the terminal device, so that its writes can be non-blocking without
  // making the shell's standard output non-blocking too.
  int output = STDOUT_FILENO;
  if (const char* device = ttyname(STDOUT_FILENO)) {
    const int reopened = open(device, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (reopened >= 0) output = reopened;
  }
  const int wakeUp = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeUp < 0) {
    if (output != STDOUT_FILENO) close(output);
    return "cannot make an event descriptor";
  }
  return std::unique_ptr<Screen>(
      std::make_unique<TerminalScreen>(watchInput, aspect, drawing, output, wakeUp));
}

}  // namespace platform
