#include "object/loader.h"

#include <cstdint>
#include <memory>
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
[[noreturn]] void Fail(const char* message, int slot = 0) {
  SetTextMode();
  platform::WriteLine(message);
  if (slot != 0) FreeObject(slot);
  Halt(0);
}

// Skips lines up to and with the header line; a header that ends the file is no header.
void FindHeader(ObjectFileReader& file, const char* header, int slot) {
  for (int count = 1;; ++count) {
    if (count > MaxSearchLines) Fail("this is no object file", slot);
    std::string line = file.ReadHeaderLine();
    if (file.AtFileEnd()) Fail("this is no object file", slot);
    if (line == header) return;
  }
}

// Reads one number, which must then lie in lo..hi; a stop names the line of the file.
std::int16_t ReadValue(ObjectFileReader& file, int lo, int hi, int slot) {
  std::optional<std::int32_t> value = file.ReadInteger();
  if (file.Exhausted()) Fail("this is no object file", slot);
  if (!value)
    RunError(InvalidNumericFormat, "line " + std::to_string(file.Line()) + " of the object file");
  if (*value < lo || *value > hi)
    RunError(RangeCheckError, "line " + std::to_string(file.Line()) + " of the object file");
  return static_cast<std::int16_t>(*value);
}

}  // namespace

void LoadObject(int slot, const std::string& name) {
  std::unique_ptr<ObjectFileReader> file = ObjectFileReader::Open(name);
  if (!file) Fail("object file doesn't exist");
  // Cleared, so that entries the file does not give hold (0, 0, 0).
  std::unique_ptr<Object3D> record(new (std::nothrow) Object3D());
  if (!record) RunError(HeapOverflow);
  objectSlots[slot] = record.get();
  Object3D* object = record.release();

  FindHeader(*file, "POINTS:", slot);
  int n = 0;
  while (!file->AtLineEnd()) {
    if (n == MaxPoints) Fail("very much points", slot);
    ++n;
    object->points[n].x = ReadValue(*file, INT16_MIN, INT16_MAX, slot);
    object->points[n].y = ReadValue(*file, INT16_MIN, INT16_MAX, slot);
    object->points[n].z = ReadValue(*file, INT16_MIN, INT16_MAX, slot);
    file->SkipRestOfLine();
  }
  object->pointCount = static_cast<std::int16_t>(n);

  FindHeader(*file, "FACES:", slot);
  int m = 0;
  while (!file->AtLineEnd()) {
    if (m == MaxFaces) Fail("very much polygons", slot);
    ++m;
    for (int k = 1; k <= 3; ++k) object->faces[m].vertex[k] = ReadValue(*file, 0, INT16_MAX, slot);
    file->SkipRestOfLine();
  }
  object->faceCount = static_cast<std::int16_t>(m);
  // A file that went on beyond any object file's size is none, wherever it is cut off.
  if (file->Exhausted()) Fail("this is no object file", slot);

  file.reset();
  object->position = {0, 0, 0};
  object->angle = {0, 0, 0};
}
