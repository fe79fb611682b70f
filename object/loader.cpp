#include "object/loader.h"

#include <new>

#include "display/display.h"
#include "object/object.h"
#include "object/object_file.h"
#include "platform/platform.h"
#include "runtime/checked.h"

namespace {

// A header must stand within this many lines of where its search begins.
constexpr int MaxSearchLines = 1024;

// Ends the program in text mode with one line of message and exit code 0.
[[noreturn]] void Fail(const char* message, Object3D* object) {
  SetTextMode();
  platform::WriteLine(message);
  delete object;
  Halt(0);
}

// Skips lines up to and with the header line; a header that ends the file is no header.
void FindHeader(ObjectFileReader& file, const char* header, Object3D* object) {
  for (int count = 1;; ++count) {
    if (count > MaxSearchLines) Fail("this is no object file", object);
    std::string line = file.ReadHeaderLine();
    if (file.AtFileEnd()) Fail("this is no object file", object);
    if (line == header) return;
  }
}

// Reads one number, which must then lie in lo..hi.
std::int16_t ReadValue(ObjectFileReader& file, int lo, int hi) {
  std::optional<std::int32_t> value = file.ReadInteger();
  if (!value) RunError(InvalidNumericFormat, "line " + std::to_string(file.Line()) + " of the object file");
  return static_cast<std::int16_t>(CheckRange(*value, lo, hi));
}

}  // namespace

void LoadObject(int slot, const std::string& name) {
  std::unique_ptr<ObjectFileReader> file = ObjectFileReader::Open(name);
  if (!file) Fail("object file doesn't exist", nullptr);
  // Cleared, so that entries the file does not give hold (0, 0, 0).
  Object3D* object = new (std::nothrow) Object3D();
  if (object == nullptr) RunError(HeapOverflow);
  objectSlots[slot] = object;

  FindHeader(*file, "POINTS:", object);
  int n = 0;
  while (!file->AtLineEnd()) {
    if (n == MaxPoints) Fail("very much points", object);
    ++n;
    object->points[n].x = ReadValue(*file, -32768, 32767);
    object->points[n].y = ReadValue(*file, -32768, 32767);
    object->points[n].z = ReadValue(*file, -32768, 32767);
    file->SkipRestOfLine();
  }
  object->pointCount = static_cast<std::int16_t>(n);

  FindHeader(*file, "FACES:", object);
  int m = 0;
  while (!file->AtLineEnd()) {
    if (m == MaxFaces) Fail("very much polygons", object);
    ++m;
    for (int k = 1; k <= 3; ++k) object->faces[m].vertex[k] = ReadValue(*file, 0, 32767);
    file->SkipRestOfLine();
  }
  object->faceCount = static_cast<std::int16_t>(m);

  file.reset();
  object->position = {0, 0, 0};
  object->angle = {0, 0, 0};
}
