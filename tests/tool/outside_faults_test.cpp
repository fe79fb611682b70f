// facetor_tool against what the world hands it: streams and devices as input, outputs that are
// the input or not files at all, broken numbers, and writes that must never destroy a file.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/tool/tool_support.h"

using namespace tool_test;

namespace fs = std::filesystem;

namespace {

// A FIFO with no writer, in a folder of its own.
std::string Fifo() {
  const std::string path = TempDirectory() + "/fifo.xyz";
  EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
  return path;
}

// A regular file larger than any object file, without taking the disk space.
std::string Huge() {
  const std::string path = TempDirectory() + "/huge.xyz";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  EXPECT_EQ(ftruncate(fd, (std::int64_t{64} << 20) + 1), 0);
  close(fd);
  return path;
}

// The tetrahedron as an OBJ file, anticlockwise from outside.
std::string TetrahedronObj() {
  return Obj({{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}},
             {{1, 3, 2}, {1, 4, 3}, {1, 2, 4}, {2, 3, 4}});
}

// The processes pid has started and not yet waited for.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  const std::string id = std::to_string(pid);
  std::ifstream list("/proc/" + id + "/task/" + id + "/children");
  std::vector<pid_t> children;
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

// Whether a process still runs; one that ended and waits for a parent to reap it does not.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(stat), {}};
  const auto name = text.rfind(')');
  if (name == std::string::npos || name + 2 >= text.size()) return false;
  return text[name + 2] != 'Z' && text[name + 2] != 'X';
}

// Whether a process has read anything since it started, or has ended.
bool Reading(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long bytes = 0;
  while (io >> key >> bytes)
    if (key == "rchar:") return bytes > 0;
  return true;
}

// Runs facetor_tool with its standard output on the file (opened for writing, not truncated);
// gives the exit code (128 + a signal) and what it wrote to standard error.
RunResult ToolWithOutputOn(const std::string& file, const std::vector<std::string>& arguments) {
  const std::string tool = ProgramPath("facetor_tool");
  int err[2];
  RunResult result;
  if (pipe(err) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    const int output = open(file.c_str(), O_WRONLY | O_CREAT, 0600);
    dup2(output, 1);
    dup2(err[1], 2);
    close(err[0]);
    close(err[1]);
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& word : arguments) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  close(err[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
    result.err.append(buffer, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(ToolOutsideFaultsTest, StreamsDevicesAndHugeFilesAreRefusedWithOneLine) {
  struct Input {
    std::string path;
    std::string said;
  };
  const std::vector<Input> inputs = {{"/dev/urandom", "it is a character device"},
                                     {"/dev/zero", "it is a character device"},
                                     {Fifo(), "it is a FIFO"},
                                     {Huge(), "more than the 64 MiB"}};
  for (const Input& input : inputs) {
    for (const std::string command : {"check", "info", "convert"}) {
      std::vector<std::string> arguments{command, input.path};
      if (command == "convert") arguments.push_back(TempDirectory() + "/out.xyz");
      const RunResult result = Tool(arguments);
      EXPECT_EQ(result.exitCode, 1) << command << " " << input.path << "\n" << result.err;
      EXPECT_EQ(result.out, "") << command << " " << input.path;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_NE(result.err.find(input.said), std::string::npos) << result.err;
    }
  }
}

TEST(ToolOutsideFaultsTest, ConvertNeverWritesOverItsInputOrAnythingButAFile) {
  const std::string folder = TempDirectory();
  const std::string in = WriteFileIn(folder, "self.obj", TetrahedronObj());
  const std::string hard = folder + "/hard.obj", soft = folder + "/soft.obj";
  ASSERT_EQ(link(in.c_str(), hard.c_str()), 0);
  ASSERT_EQ(symlink(in.c_str(), soft.c_str()), 0);
  const std::string fifo = Fifo();
  struct Case {
    std::string out;
    std::string said;
  } cases[] = {{in, "it is the input file itself"},
               {folder + "/./self.obj", "it is the input file itself"},
               {hard, "it is the input file itself"},
               {soft, "it is the input file itself"},
               {fifo, "it is a FIFO, and only a regular file is replaced"},
               {"/dev/null", "it is a character device"},
               {folder, "it is a directory"}};
  for (const Case& c : cases) {
    const RunResult result = Tool({"convert", in, c.out});
    EXPECT_EQ(result.exitCode, 1) << c.out << "\n" << result.out;
    EXPECT_NE(result.err.find("cannot write " + c.out + ": " + c.said), std::string::npos)
        << result.err;
  }
  EXPECT_EQ(ReadFileBytes(in), TetrahedronObj());
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST(ToolOutsideFaultsTest, ConvertReplacesOutWholeFromItsOwnFolderKeepingItsPermissions) {
  const std::string in = WriteTempFile(TetrahedronObj(), "tetra.obj");
  const std::string folder = TempDirectory();
  const std::string out = WriteFileIn(folder, "out.xyz", "old content");
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  const RunResult result = Tool({"convert", in, out});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(ReadObjectFile(out).wellFormed);
  struct stat status {};
  ASSERT_EQ(stat(out.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  // Nothing is left beside it: the temporary file was renamed into place.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().string());
  EXPECT_EQ(names, std::vector<std::string>{out});
}

// OUT a symbolic link, or a chain of them: the file at the end is replaced from its own folder,
// keeping its permissions, and every link stays as it was; a link to nothing makes the file it
// names. Links that loop, or end at something other than a regular file, are refused.
TEST(ToolOutsideFaultsTest, ConvertFollowsALinkToTheFileItReplacesAndLeavesTheLink) {
  const std::string in = WriteTempFile(TetrahedronObj(), "tetra.obj");
  const std::string folder = TempDirectory();
  fs::create_directories(folder + "/real/dir");
  fs::create_directories(folder + "/links");
  const std::string target = WriteFileIn(folder + "/real", "target.xyz", "old content");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(mkfifo((folder + "/real/fifo").c_str(), 0600), 0);
  struct Link {
    std::string name, to;
  } links[] = {{"links/relative.xyz", "../real/target.xyz"},
               {"absolute.xyz", folder + "/links/relative.xyz"},
               {"dangling.xyz", "real/new.xyz"},
               {"loop1", "loop2"},
               {"loop2", "loop1"},
               {"fifo.xyz", "real/fifo"},
               {"dir.xyz", "real/dir"}};
  for (const Link& link : links)
    ASSERT_EQ(symlink(link.to.c_str(), (folder + "/" + link.name).c_str()), 0);

  for (const char* out : {"links/relative.xyz", "absolute.xyz"}) {
    ASSERT_EQ(WriteFileIn(folder + "/real", "target.xyz", "old content"), target);
    const RunResult result = Tool({"convert", "--no-run", in, folder + "/" + out});
    EXPECT_EQ(result.exitCode, 0) << out << "\n" << result.err;
    EXPECT_TRUE(ReadObjectFile(target).wellFormed) << out;
    struct stat status {};
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << out;
  }
  const RunResult dangling = Tool({"convert", "--no-run", in, folder + "/dangling.xyz"});
  EXPECT_EQ(dangling.exitCode, 0) << dangling.err;
  EXPECT_TRUE(ReadObjectFile(folder + "/real/new.xyz").wellFormed);

  struct Refused {
    const char* out;
    std::string said;
  } refused[] = {{"loop1", "Too many levels of symbolic links"},
                 {"fifo.xyz", "it is a FIFO, and only a regular file is replaced"},
                 {"dir.xyz", "it is a directory, and only a regular file is replaced"}};
  for (const Refused& c : refused) {
    const std::string out = folder + "/" + c.out;
    const RunResult result = Tool({"convert", "--no-run", in, out});
    EXPECT_EQ(result.exitCode, 1) << c.out;
    EXPECT_EQ(result.err, "facetor_tool convert: cannot write " + out + ": " + c.said + "\n");
  }
  // Every link as it was, and nothing beside the files but the files.
  for (const Link& link : links) {
    EXPECT_TRUE(fs::is_symlink(folder + "/" + link.name)) << link.name;
    EXPECT_EQ(fs::read_symlink(folder + "/" + link.name).string(), link.to);
  }
  EXPECT_EQ(Names(folder + "/real"),
            (std::vector<std::string>{"dir", "fifo", "new.xyz", "target.xyz"}));
  EXPECT_EQ(Names(folder + "/links"), std::vector<std::string>{"relative.xyz"});
  EXPECT_TRUE(fs::is_empty(folder + "/real/dir"));
}

// OUT - puts the object on standard output and the summary on standard error, as /dev/stdout
// does onto a file; onto a pipe, /dev/stdout is no file to replace and - is offered. A standard
// output that cannot take the object fails, and one that is the input is refused.
TEST(ToolOutsideFaultsTest, ConvertWritesTheObjectToStandardOutputForADash) {
  const std::string in = WriteTempFile(TetrahedronObj(), "tetra.obj");
  const std::string folder = TempDirectory();
  const std::string file = folder + "/out.xyz";
  ASSERT_EQ(Tool({"convert", in, file}).exitCode, 0);
  const std::string written = ReadFileBytes(file);

  const RunResult dash = Tool({"convert", in, "-"});
  EXPECT_EQ(dash.exitCode, 0) << dash.err;
  EXPECT_EQ(dash.out, written);
  EXPECT_EQ(dash.err, in + ": 4 faces, 4 points in; 12 faces, 8 points out\nstandard output: "
                           "closed, every face clockwise seen from outside; runs in every "
                           "program\n");

  const std::string onFile = folder + "/on-file.xyz";
  const RunResult devStdout = ToolWithOutputOn(onFile, {"convert", in, "/dev/stdout"});
  EXPECT_EQ(devStdout.exitCode, 0) << devStdout.err;
  EXPECT_EQ(ReadFileBytes(onFile), written);
  EXPECT_NE(devStdout.err.find("\n/dev/stdout: closed, "), std::string::npos) << devStdout.err;
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));

  const RunResult onPipe = Tool({"convert", in, "/dev/stdout"});
  EXPECT_EQ(onPipe.exitCode, 1);
  EXPECT_EQ(onPipe.out, "");
  EXPECT_EQ(onPipe.err,
            "facetor_tool convert: cannot write /dev/stdout: it is a FIFO, and only a regular file "
            "is replaced; OUT - writes the object to standard output\n");

  const RunResult full = ToolWithOutputOn("/dev/full", {"convert", in, "-"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err,
            "facetor_tool convert: cannot write standard output: No space left on device\n");

  const std::string self = WriteFileIn(folder, "self.obj", TetrahedronObj());
  for (const char* out : {"-", "/dev/stdout"}) {
    const RunResult result = ToolWithOutputOn(self, {"convert", self, out});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "facetor_tool convert: cannot write " + std::string(out) +
                              ": standard output is the input file itself\n");
  }
  EXPECT_EQ(ReadFileBytes(self), TetrahedronObj());
}

// A file-size limit as `ulimit -f` sets it, SIGXFSZ at its default: an OUT beyond it is a
// file that cannot be written, said in one line, not a death by the signal, and OUT stays.
TEST(ToolOutsideFaultsTest, AFileSizeLimitIsAFileThatCannotBeWritten) {
  const std::string in = WriteTempFile(TetrahedronObj(), "tetra.obj");
  const std::string folder = TempDirectory();
  const std::string out = WriteFileIn(folder, "out.xyz", "old content");
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  limit.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &limit);
  const auto previous = std::signal(SIGXFSZ, SIG_DFL);
  const RunResult result = Tool({"convert", "--no-run", in, out});
  std::signal(SIGXFSZ, previous);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(result.exitCode, 1);  // not 153, a silent death by SIGXFSZ
  EXPECT_EQ(result.err, "facetor_tool convert: cannot write " + out + ": File too large\n");
  EXPECT_EQ(ReadFileBytes(out), "old content");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().string());
  EXPECT_EQ(names, std::vector<std::string>{out});
}

TEST(ToolOutsideFaultsTest, PointsThatAreNoNumbersAreLeftOutAndSaid) {
  // The tetrahedron, and a point each that is NaN, infinite, or too large to compute with, each
  // in a face of its own.
  std::string obj = TetrahedronObj();
  obj += "v nan 0 0\nv inf 0 0\nv 1e308 0 0\nf 1 2 5\nf 1 2 6\nf 1 2 7\n";
  const Converted converted = Convert(WriteTempFile(obj, "broken.obj"));
  ASSERT_EQ(converted.run.exitCode, 0) << converted.run.err;
  EXPECT_NE(converted.run.err.find("note: 3 points not finite or beyond 1e60 were left out with 3 "
                                   "faces"),
            std::string::npos)
      << converted.run.err;
  EXPECT_NE(converted.run.out.find(": 7 faces, 4 points in; "), std::string::npos);
  EXPECT_GT(SignedVolume6(ReadObjectFile(converted.path)), 0);
}

// A report onto a full disk (/dev/full as standard output) is no success: one line, exit 1.
TEST(ToolOutsideFaultsTest, AReportThatCannotBeWrittenIsAProblem) {
  const char* launcher = std::getenv("FACETOR_PROGRAM_LAUNCHER");
  if (launcher != nullptr && *launcher != '\0') GTEST_SKIP() << "started through a launcher";
  const std::string object = WriteTempFile(Tetrahedron(), "tetra.xyz");
  const std::string tool = ProgramPath("facetor_tool");
  for (const char* command : {"info", "check"}) {
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t child = fork();
    if (child == 0) {
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
      dup2(err[1], 2);
      close(err[0]);
      close(err[1]);
      execl(tool.c_str(), tool.c_str(), command, "--no-run", object.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(err[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
      said.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << command << " " << status;
    EXPECT_EQ(said, "facetor_tool: cannot write its output: No space left on device\n") << command;
  }
}

// Ctrl-C or kill while the tool works: it ends by the signal, its temporary file is gone, and
// the import it had started ends with it.
TEST(ToolOutsideFaultsTest, ASignalLeavesNoTemporaryFileBehind) {
  const char* launcher = std::getenv("FACETOR_PROGRAM_LAUNCHER");
  if (launcher != nullptr && *launcher != '\0')
    GTEST_SKIP() << "a signal would reach the launcher, not the tool";
  // A flat grid of 178,802 faces, long enough to read that the tool is still reading it when
  // the signal comes; view makes its temporary file before it reads.
  constexpr int Side = 300;
  std::string grid;
  for (int i = 0; i < Side; ++i)
    for (int j = 0; j < Side; ++j)
      grid += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
  for (int i = 0; i + 1 < Side; ++i)
    for (int j = 0; j + 1 < Side; ++j) {
      const std::string a = std::to_string(i * Side + j + 1), b = std::to_string(i * Side + j + 2),
                        c = std::to_string((i + 1) * Side + j + 2),
                        d = std::to_string((i + 1) * Side + j + 1);
      grid += "f " + a + " " + b + " " + c + "\nf " + a + " " + c + " " + d + "\n";
    }
  const std::string in = WriteTempFile(grid, "grid.obj");
  const std::string tool = ProgramPath("facetor_tool");
  for (int signal : {SIGINT, SIGTERM}) {
    const std::string temp = TempDirectory();
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_RDWR);
      for (int fd : {0, 1, 2}) dup2(null, fd);
      setenv("TMPDIR", temp.c_str(), 1);
      setenv("FACETOR_DISPLAY", "headless", 1);
      setenv("FACETOR_FRAMES", "1", 1);
      execl(tool.c_str(), tool.c_str(), "view", in.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    std::vector<pid_t> started;
    while ((fs::is_empty(temp) || (started = ChildrenOf(child)).empty()) &&
           !(ended = waitpid(child, &status, WNOHANG) == child) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(ended) << "the tool ended before its temporary file and its import were seen";
    ASSERT_FALSE(fs::is_empty(temp));
    ASSERT_FALSE(started.empty());
    // Once reading, the import is set up; held still, it cannot end by finishing its file, so
    // only the tool's end can end it.
    while (std::any_of(started.begin(), started.end(), [](pid_t pid) { return !Reading(pid); }) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (pid_t pid : started) kill(pid, SIGSTOP);
    kill(child, signal);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(fs::is_empty(temp)) << "a temporary file is left";
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto anyRunning = [&] { return std::any_of(started.begin(), started.end(), Running); };
    while (anyRunning() && std::chrono::steady_clock::now() < gone)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(anyRunning()) << "the import runs on after the tool ended";
    for (pid_t pid : started)
      if (Running(pid)) kill(pid, SIGKILL);
  }
}

// A signal at any moment while convert runs the programs on its result: the tool ends by it, the
// programs it started end with it (none runs on, orphaned, writing into its folder), and neither
// the temporary folder nor OUT's folder keeps anything but a whole OUT.
TEST(ToolOutsideFaultsTest, ASignalWhileTheProgramsRunLeavesNoFolderAndNoProgram) {
  const char* launcher = std::getenv("FACETOR_PROGRAM_LAUNCHER");
  if (launcher != nullptr && *launcher != '\0')
    GTEST_SKIP() << "a signal would reach the launcher, not the tool";
  // An object file in: the only processes the tool starts are the programs.
  const std::string in = WriteTempFile(Tetrahedron(), "tetra.xyz");
  const std::string tool = ProgramPath("facetor_tool");
  // Orphans come to this process, so that a program left running is seen.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int caught = 0;
  // However slow the machine, the loop ends within its budget.
  const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1}) {
    for (int moment = 0; moment < 4 && std::chrono::steady_clock::now() < budget; ++moment) {
      const std::string temp = TempDirectory(), folder = TempDirectory();
      const std::string out = folder + "/out.xyz";
      const pid_t child = fork();
      if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2}) dup2(null, fd);
        setenv("TMPDIR", temp.c_str(), 1);
        const rlimit noCore{0, 0};  // SIGQUIT dumps none
        setrlimit(RLIMIT_CORE, &noCore);
        execl(tool.c_str(), tool.c_str(), "convert", "--radius", "100", in.c_str(), out.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
      }
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      int status = 0;
      bool ended = false;
      while (ChildrenOf(child).empty() && !(ended = waitpid(child, &status, WNOHANG) == child) &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (!ended) {
        // From the programs' start to past their end, three milliseconds apart.
        std::this_thread::sleep_for(std::chrono::microseconds(3000 * moment));
        kill(child, signal);
        ASSERT_EQ(waitpid(child, &status, 0), child);
      }
      const bool signalled = WIFSIGNALED(status) && WTERMSIG(status) == signal;
      EXPECT_TRUE(signalled || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
      caught += signalled;
      // Every orphan that reached this process has ended already and is reaped here.
      int orphans = 0;
      for (pid_t pid; (pid = waitpid(-1, nullptr, WNOHANG)) != -1;) {
        ++orphans;
        if (pid == 0) {  // one still runs
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (std::chrono::steady_clock::now() > deadline) break;
        }
      }
      EXPECT_EQ(orphans, 0) << "signal " << signal << ", moment " << moment;
      EXPECT_TRUE(fs::is_empty(temp)) << "signal " << signal << ", moment " << moment;
      for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().string(), out);
        EXPECT_TRUE(ReadObjectFile(out).wellFormed);
      }
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_GT(caught, 0) << "the signal never came while the tool ran";
}
