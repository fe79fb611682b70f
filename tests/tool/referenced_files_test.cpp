// The files a mesh refers to (an OBJ's material library, a glTF's buffers) go through the same
// bounded reader as the mesh itself: a FIFO there ends in a line instead of a hang, and a huge
// side file is refused before it is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/tool/bounded_run.h"
#include "tests/tool/tool_support.h"

using namespace tool_test;

namespace fs = std::filesystem;

namespace {

// A glTF file of one triangle whose 36 bytes of places lie in the buffer at the uri.
std::string TriangleGltf(const std::string& uri) {
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
  "nodes": [{"mesh": 0}], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                 "max": [1, 1, 0], "min": [0, 0, 0]}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}],
  "buffers": [{"uri": ")" +
         uri + R"(", "byteLength": 36}]})";
}

// The places of the triangle, three floats each.
std::string TriangleBuffer() {
  const float places[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  return std::string(reinterpret_cast<const char*>(places), sizeof places);
}

}  // namespace

TEST(ToolReferencedFilesTest, AFifoOrAHugeFileAMeshRefersToEndsInOneLine) {
  const std::string folder = TempDirectory(), temp = TempDirectory();
  for (const char* fifo : {"fifo.mtl", "fifo.bin"})
    ASSERT_EQ(mkfifo((folder + "/" + fifo).c_str(), 0600), 0);
  // Larger than any object file, without taking the disk space.
  const int big = open((folder + "/big.bin").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_EQ(ftruncate(big, (std::int64_t{64} << 20) + 1), 0);
  close(big);
  WriteFileIn(folder, "tri.bin", TriangleBuffer());
  const std::string tetrahedron =
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\n"
      "f 2 3 4\n";
  struct Case {
    std::string name, text;
    int exitCode;
    std::string said;  // the one line on stderr
  } cases[] = {
      // The materials do not matter: the mesh converts, and a note says what was left out.
      {"fifo.obj", "mtllib fifo.mtl\n" + tetrahedron, 0,
       "facetor_tool convert: note: " + folder + "/fifo.obj refers to " + folder +
           "/fifo.mtl, which was not read: it is a FIFO, and only a regular file is read\n"},
      // The places do: nothing is written.
      {"fifo.gltf", TriangleGltf("fifo.bin"), 1,
       "facetor_tool convert: cannot convert " + folder + "/fifo.gltf: it refers to " + folder +
           "/fifo.bin, which was not read: it is a FIFO, and only a regular file is read\n"},
      {"big.gltf", TriangleGltf("big.bin"), 1,
       "facetor_tool convert: cannot convert " + folder + "/big.gltf: it refers to " + folder +
           "/big.bin, which was not read: it holds 67108865 bytes, more than the 64 MiB a "
           "referenced file may hold\n"},
      // The same buffer as a regular file is read: the refusals above are the reader's.
      {"tri.gltf", TriangleGltf("tri.bin"), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = WriteFileIn(folder, c.name, c.text), out = temp + "/out.xyz";
    const BoundedResult result = ToolWithin(
        {.arguments = {"convert", in, out}, .environment = {"TMPDIR=" + temp}, .seconds = 60});
    ASSERT_FALSE(result.timedOut) << "convert hung on " << c.name;
    EXPECT_EQ(result.run.exitCode, c.exitCode) << result.run.err;
    EXPECT_EQ(result.run.err, c.said);
    EXPECT_EQ(fs::exists(out), c.exitCode == 0);
    if (c.exitCode == 0) {
      EXPECT_TRUE(ReadObjectFile(out).wellFormed);
    }
    fs::remove(out);
    EXPECT_TRUE(fs::is_empty(temp)) << "a temporary file is left";
  }
  // The FIFOs are still FIFOs, with nothing taken from them.
  EXPECT_TRUE(fs::is_fifo(folder + "/fifo.mtl"));
  EXPECT_TRUE(fs::is_fifo(folder + "/fifo.bin"));
}
