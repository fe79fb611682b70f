// Captures that cannot be written: refused at start when the name or the place is bad; stopped
// with one line and exit code 74 when a write fails during the run (a full disk, a file-size
// limit, a pipe whose reader has gone), the frames before left whole and readable.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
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

  std::string directory_ = TempDirectory();
  std::vector<RawFrame> reference_;
};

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
  std::filesystem::create_symlink("/dev/full", Path("f3.png"));

  // Onto a full disk: the GIF's start cannot be written, so it is refused like a bad setting.
  RunResult gif = Run(Path("full.gif"));
  EXPECT_EQ(gif.exitCode, 2);
  EXPECT_EQ(gif.err, "facetor: FACETOR_CAPTURE=" + Path("full.gif") +
                         ": cannot write this file: No space left on device\n");

  RunResult raw = Run(Path("full.raw"));
  EXPECT_EQ(raw.exitCode, CaptureFailed);
  EXPECT_EQ(raw.out, "");  // no credits: the run did not end as it should
  EXPECT_EQ(raw.err, Stopped(Path("full.raw"), "1", "No space left on device"));

  RunResult png = Run(Path("f%d.png"));
  EXPECT_EQ(png.exitCode, CaptureFailed);
  EXPECT_EQ(png.err, Stopped(Path("f%d.png"), "3", "No space left on device"));
  for (int n = 1; n <= 2; ++n) {
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict, GCC bug 105329) about
    // a literal put in front of a temporary string.
    auto picture = ReadPng(Path(std::string("f").append(std::to_string(n)).append(".png")));
    ASSERT_TRUE(picture.has_value()) << n;
    EXPECT_TRUE(picture->pixels == reference[n - 1].pixels &&
                picture->colours == Widened(reference[n - 1].palette));
  }
  EXPECT_FALSE(std::filesystem::exists(Path("f4.png")));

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

}  // namespace
