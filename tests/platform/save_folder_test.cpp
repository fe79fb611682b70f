// Where the window's keys save: the folders tried, in order, as the environment and the user's
// user-dirs.dirs name them, and numbered names that never go over a file that is there.
#include "platform/window/save_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

struct FolderCase {
  const char* name;
  const char* userDirs;               // the line in user-dirs.dirs; null: no such file
  bool picturesThere;                 // whether ~/Pictures exists
  bool inHome;                        // the run's current folder is the home folder
  std::vector<std::string> expected;  // with H for the home folder, T for the temporary one
};

void PrintTo(const FolderCase& folders, std::ostream* out) {
  *out << folders.name;
}

class SaveFolderTest : public ::testing::TestWithParam<FolderCase> {
 protected:
  void TearDown() override {
    std::filesystem::current_path(before_);
    fs::remove_all(directory_);
  }
  std::string directory_ = TempDirectory();
  fs::path before_ = fs::current_path();
};

TEST_P(SaveFolderTest, TriesTheCurrentPicturesHomeAndTemporaryFolders) {
  const FolderCase& folders = GetParam();
  const std::string home = directory_ + "/home";
  const std::string temporary = directory_ + "/tmp";
  const std::string current = directory_ + "/here";
  for (const std::string& made : {home + "/.config", temporary, current})
    fs::create_directories(made);
  if (folders.picturesThere) fs::create_directory(home + "/Pictures");
  if (folders.userDirs != nullptr)
    std::ofstream(home + "/.config/user-dirs.dirs") << "# a comment\n" << folders.userDirs << "\n";
  setenv("HOME", home.c_str(), 1);
  setenv("TMPDIR", temporary.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  fs::current_path(folders.inHome ? home : current);
  std::vector<std::string> expected;
  if (!folders.inHome) expected.push_back(current);
  for (const std::string& folder : folders.expected) {
    if (folder == "H")
      expected.push_back(home);
    else if (folder == "T")
      expected.push_back(temporary);
    else
      expected.push_back(home + "/" + folder);
  }
  EXPECT_EQ(platform::SaveFolders(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    UserDirs, SaveFolderTest,
    ::testing::Values(
        FolderCase{
            "Pictures", "XDG_PICTURES_DIR=\"$HOME/Pictures\"", true, false, {"Pictures", "H", "T"}},
        FolderCase{"NoUserDirs", nullptr, true, false, {"H", "T"}},
        FolderCase{
            "PicturesMissing", "XDG_PICTURES_DIR=\"$HOME/Pictures\"", false, false, {"H", "T"}},
        // The home folder itself means the user turned the folder off.
        FolderCase{"TurnedOff", "XDG_PICTURES_DIR=\"$HOME/\"", true, false, {"H", "T"}},
        FolderCase{"OtherKeysOnly", "XDG_MUSIC_DIR=\"$HOME/Pictures\"", true, false, {"H", "T"}},
        FolderCase{
            "InHome", "XDG_PICTURES_DIR=\"$HOME/Pictures\"", true, true, {"H", "Pictures", "T"}}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// While it lives, the current folder is one removed under the run, in a temporary folder that is
// the home and the temporary folder too.
struct RemovedCurrentFolder {
  RemovedCurrentFolder() {
    const std::string gone = directory + "/gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    setenv("HOME", directory.c_str(), 1);
    setenv("TMPDIR", directory.c_str(), 1);
  }
  ~RemovedCurrentFolder() { fs::current_path(before); }
  RemovedCurrentFolder(const RemovedCurrentFolder&) = delete;
  RemovedCurrentFolder& operator=(const RemovedCurrentFolder&) = delete;

  const fs::path before = fs::current_path();
  const std::string directory = TempDirectory();
};

// A current folder removed under the run has no name: it is still tried first, as ".".
TEST(SaveFoldersTest, RemovedCurrentFolderIsTriedAsDot) {
  const RemovedCurrentFolder removed;
  const std::string& directory = removed.directory;
  EXPECT_EQ(platform::SaveFolders(), (std::vector<std::string>{".", directory}));
  const auto made = platform::CreateNumbered(".", "facetor", ".png");
  ASSERT_TRUE(std::holds_alternative<std::string>(made));
  EXPECT_EQ(std::get<std::string>(made), "No such file or directory");
}

// Whatever stands at a name (a file, a link to nowhere, a folder) is passed by, and the link's
// target is not made.
TEST(SaveFoldersTest, NumberedNamesPassEverythingThere) {
  const std::string directory = TempDirectory();
  std::ofstream(directory + "/facetor-0001.gif") << "older";
  fs::create_symlink(directory + "/nowhere", directory + "/facetor-0002.gif");
  fs::create_directory(directory + "/facetor-0003.gif");
  auto made = platform::CreateNumbered(directory, "facetor", ".gif");
  ASSERT_TRUE(std::holds_alternative<platform::NewFile>(made));
  EXPECT_EQ(std::get<platform::NewFile>(made).Path(), directory + "/facetor-0004.gif");
  EXPECT_FALSE(fs::exists(directory + "/nowhere"));
  std::ifstream older(directory + "/facetor-0001.gif");
  std::string kept;
  older >> kept;
  EXPECT_EQ(kept, "older");
}

// A folder that takes nothing is named with why, and the next one takes the file.
TEST(SaveFoldersTest, SaveInFirstFolderSaysWhyEachFolderBeforeRefused) {
  const RemovedCurrentFolder removed;
  const std::string& directory = removed.directory;
  int writes = 0;
  const platform::Placed placed =
      platform::SaveInFirstFolder("facetor", ".png", [&](platform::NewFile&) {
        ++writes;
        return std::string();
      });
  EXPECT_EQ(placed.path, directory + "/facetor-0001.png");
  EXPECT_EQ(placed.refusals, ".: No such file or directory");
  EXPECT_EQ(writes, 1);
  // A write that fails removes its file and goes on to the next folder; none left here.
  const platform::Placed failed = platform::SaveInFirstFolder(
      "facetor", ".png", [](platform::NewFile&) { return std::string("No space left on device"); });
  EXPECT_EQ(failed.path, "");
  EXPECT_EQ(failed.refusals,
            ".: No such file or directory; " + directory + ": No space left on device");
  EXPECT_FALSE(fs::exists(directory + "/facetor-0002.png"));
}

}  // namespace
