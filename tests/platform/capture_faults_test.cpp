// Captures that cannot be written: refused at start when the name or the place is bad; stopped
// with one line and exit code 74 when a write fails during the run (a full disk, a file-size
// limit, a pipe whose reader has gone), the frames before left whole and readable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <thread>

#include "facts/facts.h"
#include "tests/platform/decode.h"
#include "tests/platform/processes.h"
#include "tests/support/run.h"

namespace {

constexpr int CaptureFailed = 74;

// A file-size limit on everything started while it lives, as `ulimit -f` sets it in a shell:
// SIGXFSZ at its default, which kills a program that does not ignore it at the first write
// beyond the limit. The programs ignore it with a capture, so that the write fails with EFBIG
// as a write onto a full disk fails with ENOSPC.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    previous_ = std::signal(SIGXFSZ, SIG_DFL);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

class CaptureFaultTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return directory_ + "/" + name; }

  // facetor on the torus for 200 frames, headless, capturing into capture.
  RunResult Run(const std::string& capture,
                const std::string& object = FACETOR_DATA_DIR "/torus.xyz") {
    return RunProgram({.program = "facetor",
                       .arguments = {object},
                       .environment = {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=200",
                                       "FACETOR_CAPTURE=" + capture}});
  }

  // The frames of the same run, captured without a fault.
  const std::vector<RawFrame>& Reference() {
    if (reference_.empty()) {
      RunResult result = Run(Path("reference.raw"));
      EXPECT_EQ(result.exitCode, 0) << result.err;
      reference_ = ReadRaw(Path("reference.raw"));
      EXPECT_EQ(reference_.size(), 200u);
    }
    return reference_;
  }

  // The line a run stopped by its capture ends with.
  std::string Stopped(const std::string& capture, const std::string& frame,
                      const std::string& cause) {
    return "facetor: FACETOR_CAPTURE=" + capture + ": frame " + frame +
           " could not be written: " + cause + "\n";
  }

  // Whether the PNG at path holds the reference frame number (from 1).
  bool HoldsFrame(const std::string& path, int number) {
    const RawFrame& frame = Reference()[number - 1];
    auto picture = ReadPng(path);
    return picture.has_value() && picture->pixels == frame.pixels &&
           picture->colours == Widened(frame.palette);
  }

  std::string directory_ = TempDirectory();
  std::vector<RawFrame> reference_;
};

const std::string Torus = FACETOR_DATA_DIR "/torus.xyz";

// The size of a file, 0 while it is missing.
std::uintmax_t SizeOf(const std::string& path) {
  std::error_code missing;
  const std::uintmax_t size = std::filesystem::file_size(path, missing);
  return missing ? 0 : size;
}

// A headless run of facetor on the torus that goes on until it is stopped, capturing into
// capture as fast as frames are made.
std::unique_ptr<Process> StartEndlessRun(const std::string& capture) {
  return std::make_unique<Process>(
      std::vector<std::string>{ProgramPath("facetor"), Torus},
      std::vector<std::string>{"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=100000000",
                               "FACETOR_CAPTURE=" + capture});
}

TEST_F(CaptureFaultTest, BadNamesAndPlacesAreRefusedBeforeTheFirstFrame) {
  const std::string longName(300, 'x');
  struct Case {
    std::string capture;
    std::string cause;
  };
  const Case cases[] = {
      {Path(longName + "%04d.png"), "File name too long"},
      {Path(longName + ".raw"), "File name too long"},
      {Path(longName + ".gif"), "File name too long"},
      {Path("missing/f%d.png"), "No such file or directory"},
      {Path("missing/run.gif"), "No such file or directory"},
      {"/proc/facetor-run.raw", ""},
  };
  for (const Case& c : cases) {
    RunResult result = Run(c.capture);
    EXPECT_EQ(result.exitCode, 2) << c.capture;
    EXPECT_EQ(result.out, "") << c.capture;
    EXPECT_TRUE(result.err.starts_with("facetor: FACETOR_CAPTURE=" + c.capture + ": cannot write"))
        << result.err;
    EXPECT_TRUE(result.err.ends_with(c.cause + "\n")) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  }
  // Trying frame 1's name at start leaves no file behind when the run then makes no frame.
  RunResult refused = Run(Path("f%d.png"), "/nonexistent/object.xyz");
  EXPECT_EQ(refused.out, "object file doesn't exist\n");
  EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

TEST_F(CaptureFaultTest, AFullDiskOrASizeLimitStopsTheRunWithTheFramesBeforeWhole) {
  const std::vector<RawFrame>& reference = Reference();
  std::filesystem::create_symlink("/dev/full", Path("full.raw"));
  std::filesystem::create_symlink("/dev/full", Path("full.gif"));

  // Onto a full disk: the GIF's start cannot be written, so it is refused like a bad setting.
  RunResult gif = Run(Path("full.gif"));
  EXPECT_EQ(gif.exitCode, 2);
  EXPECT_EQ(gif.err, "facetor: FACETOR_CAPTURE=" + Path("full.gif") +
                         ": cannot write this file: No space left on device\n");

  RunResult raw = Run(Path("full.raw"));
  EXPECT_EQ(raw.exitCode, CaptureFailed);
  EXPECT_EQ(raw.out, "");  // no credits: the run did not end as it should
  EXPECT_EQ(raw.err, Stopped(Path("full.raw"), "1", "No space left on device"));

  // 300,000 bytes: four whole raw records and most of a fifth, which is cut off again.
  {
    FileSizeLimit limit(300000);
    raw = Run(Path("limited.raw"));
    gif = Run(Path("limited.gif"));
  }
  EXPECT_EQ(raw.exitCode, CaptureFailed);
  EXPECT_EQ(raw.err, Stopped(Path("limited.raw"), "5", "File too large"));
  EXPECT_EQ(std::filesystem::file_size(Path("limited.raw")), 4 * FrameRecordBytes);
  const std::vector<RawFrame> kept = ReadRaw(Path("limited.raw"));
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), reference.begin()));

  EXPECT_EQ(gif.exitCode, CaptureFailed);
  EXPECT_TRUE(std::regex_match(
      gif.err, std::regex(Stopped(Path("limited.gif"), "[0-9]+", "File too large"))))
      << gif.err;
  // The GIF ends with its trailer, and every frame in it is a frame of the run, in order.
  auto animation = ReadGif(Path("limited.gif"));
  ASSERT_TRUE(animation.has_value());
  ASSERT_GT(animation->frames.size(), 1u);
  std::size_t at = 0;
  for (const GifFrame& frame : animation->frames) {
    while (at < reference.size() && !(frame.pixels == reference[at].pixels &&
                                      frame.colours == Widened(reference[at].palette)))
      ++at;
    EXPECT_LT(at, reference.size()) << "a GIF frame that is no frame of the run";
  }
}

TEST_F(CaptureFaultTest, AFullFilesystemStopsTheRunAtTheFirstFrameThatDoesNotFit) {
  const std::string unshare = FindTool("unshare");
  if (unshare.empty()) GTEST_SKIP() << "no unshare to mount a small filesystem with";
  const std::vector<RawFrame>& reference = Reference();
  const std::string mount = Path("small");
  std::filesystem::create_directory(mount);
  // A tmpfs of 300 KB in a mount namespace of the run's own, which nothing outside sees; the
  // capture is copied out before the namespace goes.
  const std::string script =
      "mount -t tmpfs -o size=300k facetor-test \"$1\" || exit 99\n"
      "\"$2\" \"$3\" 2>\"$4/err\"\n"
      "code=$?\n"
      "cp \"$1/run.raw\" \"$4/run.raw\"\n"
      "rm \"$1/run.raw\"\n"
      "FACETOR_CAPTURE=\"$1/f%d.png\" \"$2\" \"$3\" 2>\"$4/png-err\"\n"
      "echo $? > \"$4/png-code\"\n"
      "mkdir \"$4/png\" && cp \"$1\"/*.png \"$4/png/\"\n"
      "exit $code\n";
  CommandResult result = RunCommand(
      {unshare, "-m", "/bin/sh", "-c", script, "sh", mount, ProgramPath("facetor"),
       FACETOR_DATA_DIR "/torus.xyz", directory_},
      {"FACETOR_DISPLAY=headless", "FACETOR_FRAMES=200", "FACETOR_CAPTURE=" + mount + "/run.raw"});
  // unshare itself exits with 1 where it may not make a namespace; the programs never do.
  if (result.exitCode == 1 || result.exitCode == 99) GTEST_SKIP() << "cannot mount a tmpfs here";
  EXPECT_EQ(result.exitCode, CaptureFailed);
  const std::vector<RawFrame> kept = ReadRaw(Path("run.raw"));
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(std::filesystem::file_size(Path("run.raw")), kept.size() * FrameRecordBytes);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), reference.begin()));
  EXPECT_EQ(ReadWholeFile(Path("err")), Stopped(mount + "/run.raw", std::to_string(kept.size() + 1),
                                                "No space left on device"));

  // The PNG sequence: every file that stays is a whole frame, the one that did not fit is gone.
  EXPECT_EQ(ReadWholeFile(Path("png-code")), std::to_string(CaptureFailed) + "\n");
  const auto files = std::distance(std::filesystem::directory_iterator(Path("png")),
                                   std::filesystem::directory_iterator());
  ASSERT_GT(files, 1);
  for (int n = 1; n <= files; ++n)
    EXPECT_TRUE(HoldsFrame(Path("png/f" + std::to_string(n) + ".png"), n)) << n;
  EXPECT_EQ(ReadWholeFile(Path("png-err")),
            Stopped(mount + "/f%d.png", std::to_string(files + 1), "No space left on device"));
}

TEST_F(CaptureFaultTest, APipeWhoseReaderExitsStopsTheRunWithALine) {
  const std::string fifo = Path("pipe.raw");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader is there before the program opens the pipe, takes two records and goes.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::atomic<bool> ended = false;
  std::thread read([&] {
    std::vector<char> buffer(2 * FrameRecordBytes);
    std::size_t got = 0;
    while (got < buffer.size() && !ended) {
      pollfd ready{reader, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      const ssize_t n = ::read(reader, buffer.data() + got, buffer.size() - got);
      if (n > 0) got += static_cast<std::size_t>(n);
    }
    close(reader);
  });
  RunResult result = Run(fifo);
  ended = true;
  read.join();
  EXPECT_EQ(result.exitCode, CaptureFailed);  // not 141, a silent death by SIGPIPE
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(std::regex_match(result.err, std::regex(Stopped(fifo, "[0-9]+", "Broken pipe"))))
      << result.err;
}

// A shell's `>&-`, `2>&-` and `<&-` start a program with that standard descriptor closed: the next
// file the program opens takes its number. Were that the capture, the credits on standard output,
// or any line on standard error, would be written into it.
TEST_F(CaptureFaultTest, ClosedStandardStreamsNeverBecomeTheCapture) {
  const std::vector<RawFrame>& reference = Reference();
  for (const std::vector<int>& closed : {std::vector<int>{0}, {1}, {2}, {0, 1, 2}}) {
    std::string what;
    for (int fd : closed) what += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + what);
    const std::string capture = Path("closed.raw");
    std::vector<std::string> words{ProgramPath("facetor"), FACETOR_DATA_DIR "/torus.xyz"};
    // No screen asked for and none to be had: the run says so on standard error.
    std::vector<std::string> settings{"PATH=/usr/bin:/bin", "FACETOR_FRAMES=20",
                                      "FACETOR_CAPTURE=" + capture};
    if (const char* sanitizer = std::getenv("ASAN_OPTIONS"))
      settings.push_back(std::string("ASAN_OPTIONS=") + sanitizer);
    std::vector<char*> argv, envp;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int nothing = open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) dup2(nothing, fd);
      close(nothing);
      for (int fd : closed) close(fd);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(std::filesystem::file_size(capture), 20 * FrameRecordBytes);
    const std::vector<RawFrame> frames = ReadRaw(capture);
    EXPECT_TRUE(frames.size() == 20 && std::equal(frames.begin(), frames.end(), reference.begin()));
  }
}

// A PNG sequence writes regular files only: a FIFO at a frame's name would hold the run for
// ever, a device would take the picture who knows where. Either ends the run there with one
// line, the frames before whole and the FIFO or device untouched; at frame 1 it is refused.
TEST_F(CaptureFaultTest, APngSequenceWritesRegularFilesOnly) {
  ASSERT_EQ(mkfifo(Path("f3.png").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/full", Path("g3.png"));
  for (const auto& [pattern, kind] : {std::pair{"f%d.png", "a FIFO"}, {"g%d.png", "a device"}}) {
    SCOPED_TRACE(pattern);
    RunResult result = Run(Path(pattern));
    EXPECT_EQ(result.exitCode, CaptureFailed);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              Stopped(Path(pattern), "3", std::string("not a regular file (") + kind + ")"));
    for (int n = 1; n <= 2; ++n)
      EXPECT_TRUE(HoldsFrame(Path(std::string(1, pattern[0]) + std::to_string(n) + ".png"), n));
    EXPECT_FALSE(std::filesystem::exists(Path(std::string(1, pattern[0]) + "4.png")));
  }
  EXPECT_TRUE(std::filesystem::is_fifo(Path("f3.png")));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("g3.png")));

  ASSERT_EQ(mkfifo(Path("h1.png").c_str(), 0600), 0);
  RunResult first = Run(Path("h%d.png"));
  EXPECT_EQ(first.exitCode, 2);
  EXPECT_EQ(first.err, "facetor: FACETOR_CAPTURE=" + Path("h%d.png") +
                           ": cannot write frame 1 as " + Path("h1.png") +
                           ": not a regular file (a FIFO)\n");
}

// A raw or GIF capture may stream into a FIFO that another program reads, which may start a
// moment later; with no reader at all the run is refused after a few seconds, not held for ever.
TEST_F(CaptureFaultTest, ACaptureIntoAFifoWaitsAFewSecondsForItsReader) {
  ASSERT_EQ(mkfifo(Path("nobody.raw").c_str(), 0600), 0);
  RunResult alone = Run(Path("nobody.raw"));
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_EQ(alone.out, "");
  EXPECT_EQ(alone.err, "facetor: FACETOR_CAPTURE=" + Path("nobody.raw") +
                           ": cannot write this file: no program opened the FIFO for reading "
                           "within 5 seconds\n");

  const std::vector<RawFrame>& reference = Reference();
  ASSERT_EQ(mkfifo(Path("late.gif").c_str(), 0600), 0);
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::ofstream(Path("read.gif"), std::ios::binary) << ReadWholeFile(Path("late.gif"));
  });
  RunResult streamed = Run(Path("late.gif"));
  reader.join();
  EXPECT_EQ(streamed.exitCode, 0) << streamed.err;
  // The stream holds each frame once its delay is known: the very bytes of a GIF file.
  ASSERT_EQ(Run(Path("file.gif")).exitCode, 0);
  EXPECT_TRUE(ReadWholeFile(Path("read.gif")) == ReadWholeFile(Path("file.gif")));
  auto animation = ReadGif(Path("read.gif"));
  ASSERT_TRUE(animation.has_value());
  EXPECT_TRUE(animation->frames.back().pixels == reference.back().pixels);
}

// Two programs on one capture would leave a mix of both: while the first writes it, the second
// is refused with one line, as a bad setting is; a file an earlier run left is replaced.
TEST_F(CaptureFaultTest, ASecondProgramOnTheSameCaptureIsRefused) {
  const std::vector<RawFrame>& reference = Reference();
  for (const std::string name : {"run.raw", "run.gif", "f%d.png"}) {
    SCOPED_TRACE(name);
    const std::string capture = Path(name);
    const bool png = name.ends_with(".png");
    const std::string file = png ? Path("f1.png") : capture;
    {
      const auto writing = StartEndlessRun(capture);
      ASSERT_TRUE(WaitUntil([&] { return SizeOf(file) > 0; }));
      kill(writing->Pid(), SIGSTOP);  // still writing, as far as the second one can tell
      RunResult second = Run(capture);
      EXPECT_EQ(second.exitCode, 2);
      EXPECT_EQ(second.out, "");
      EXPECT_EQ(second.err,
                "facetor: FACETOR_CAPTURE=" + capture + ": " +
                    (png ? "cannot write frame 1 as " + file : "cannot write this file") +
                    ": another program is writing it\n");
      kill(writing->Pid(), SIGTERM);
      kill(writing->Pid(), SIGCONT);
      EXPECT_EQ(writing->Wait(std::chrono::seconds(20)), 128 + SIGTERM);
    }
    RunResult later = Run(capture);
    EXPECT_EQ(later.exitCode, 0) << later.err;
    if (name.ends_with(".raw")) {
      EXPECT_TRUE(ReadRaw(capture) == reference);
    } else if (name.ends_with(".gif")) {
      auto animation = ReadGif(capture);
      ASSERT_TRUE(animation.has_value());
      EXPECT_TRUE(animation->frames.back().pixels == reference.back().pixels);
    } else {
      EXPECT_TRUE(HoldsFrame(file, 1) && HoldsFrame(Path("f200.png"), 200));
    }
  }
}

// SIGTERM, SIGINT or SIGHUP at any moment of a run: the frame being written is finished and the
// capture closed as at a normal end, and the program ends with the signal's status. A raw
// capture holds whole records only, a GIF ends with its trailer, a PNG sequence holds whole
// files numbered from 1 without a gap.
TEST_F(CaptureFaultTest, EndingSignalsLeaveEveryCaptureWhole) {
  const std::vector<RawFrame>& reference = Reference();
  std::mt19937 random(26);
  int round = 0;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    for (const std::string name : {"run.raw", "run.gif", "f%d.png", "run.raw", "f%d.png"}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " " + name);
      const std::string folder = Path("round" + std::to_string(round++));
      std::filesystem::create_directory(folder);
      const std::string capture = folder + "/" + name;
      const std::string file = name.ends_with(".png") ? folder + "/f1.png" : capture;
      const auto run = StartEndlessRun(capture);
      ASSERT_TRUE(WaitUntil([&] { return SizeOf(file) > 0; }));
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
      kill(run->Pid(), signal);
      ASSERT_EQ(run->Wait(std::chrono::seconds(20)), 128 + signal);
      if (name.ends_with(".raw")) {
        EXPECT_EQ(SizeOf(capture) % FrameRecordBytes, 0u);
        const std::vector<RawFrame> frames = ReadRaw(capture);
        ASSERT_FALSE(frames.empty());
        const std::size_t compared = std::min(frames.size(), reference.size());
        EXPECT_TRUE(std::equal(frames.begin(), frames.begin() + compared, reference.begin()));
      } else if (name.ends_with(".gif")) {
        EXPECT_EQ(ReadWholeFile(capture).back(), ';');
        auto animation = ReadGif(capture);
        ASSERT_TRUE(animation.has_value());
        EXPECT_TRUE(animation->frames.front().pixels == reference.front().pixels);
      } else {
        const auto files = std::distance(std::filesystem::directory_iterator(folder),
                                         std::filesystem::directory_iterator());
        for (int n = 1; n <= files; ++n) {
          const std::string path = folder + "/f" + std::to_string(n) + ".png";
          if (n <= std::ssize(reference))
            EXPECT_TRUE(HoldsFrame(path, n)) << n;
          else
            EXPECT_TRUE(ReadPng(path).has_value()) << n;
        }
      }
    }
  }
}

}  // namespace
