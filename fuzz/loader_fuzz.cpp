// The loader on arbitrary bytes, checked against a second, independent reading of the format:
// the same points and faces, or the same message, or the same run-time error at the same line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/support.h"
#include "object/loader.h"
#include "object/object.h"

namespace {

constexpr int CR = 0x0D;
constexpr int LF = 0x0A;
constexpr int CtrlZ = 0x1A;

// How a load must end.
struct Expected {
  int code = -1;        // -1: loaded; 0: a message; else the run-time error
  std::string console;  // the message line, with its line end
  std::string line;     // the run-time error line
  std::vector<Vec3i> points;
  std::vector<std::int16_t> corners;  // three a face
};

// A load that ends early, as the reading below sees it.
struct Ended {
  Expected how;
};

// The file as the loader must read it: bytes up to the first Ctrl-Z, lines ended by CR.
class Reading {
 public:
  Reading(const std::uint8_t* data, std::size_t size) : data_(data), end_(size) {
    for (std::size_t i = 0; i < size; ++i)
      if (data[i] == CtrlZ) {
        end_ = i;
        break;
      }
  }

  bool AtEnd() const { return at_ >= end_; }
  bool AtLineEnd() const { return AtEnd() || data_[at_] == CR; }

  void SkipLine() {
    while (!AtEnd()) {
      const int byte = Take();
      if (byte == CR) {
        if (!AtEnd() && data_[at_] == LF) Take();
        return;
      }
    }
  }

  std::string Header() {
    std::string header;
    while (header.size() < 9 && !AtLineEnd()) header.push_back(static_cast<char>(Take()));
    SkipLine();
    return header;
  }

  // Skips lines until the header; a header that ends the file is none.
  void Find(const std::string& header) {
    for (int count = 1; count <= 1024; ++count) {
      const std::string line = Header();
      if (AtEnd()) break;
      if (line == header) return;
    }
    Message("this is no object file");
  }

  // One number that must lie in lo..hi.
  std::int16_t Number(std::int64_t lo, std::int64_t hi) {
    while (!AtEnd() && data_[at_] <= 0x20) Take();
    if (AtEnd()) return 0;
    std::string token;
    while (token.size() < 32 && !AtEnd() && data_[at_] > 0x20)
      token.push_back(static_cast<char>(Take()));
    const std::optional<std::int64_t> value = Value(token);
    if (!value) Error(106);
    if (*value < lo || *value > hi) Error(201);
    return static_cast<std::int16_t>(*value);
  }

  [[noreturn]] void Message(const std::string& text) {
    Expected how;
    how.code = 0;
    how.console = text + "\n";
    throw Ended{how};
  }

 private:
  int Take() {
    const int byte = data_[at_++];
    if (byte == CR) ++line_;
    return byte;
  }

  [[noreturn]] void Error(int code) {
    Expected how;
    how.code = code;
    how.line = "Runtime error " + std::to_string(code) + " at line " + std::to_string(line_) +
               " of the object file.";
    throw Ended{how};
  }

  // Sign, then decimal digits or "$" and hexadecimal digits, within the signed 32-bit range.
  static std::optional<std::int64_t> Value(const std::string& token) {
    std::size_t i = 0;
    int sign = 1;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) sign = token[i++] == '-' ? -1 : 1;
    int base = 10;
    if (i < token.size() && token[i] == '$') {
      base = 16;
      ++i;
    }
    if (i == token.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < token.size(); ++i) {
      const char c = token[i];
      int digit = 99;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit >= base) return std::nullopt;
      value = value * base + digit;
      if (value > (std::int64_t{1} << 32)) return std::nullopt;
    }
    value *= sign;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return value;
  }

  const std::uint8_t* data_;
  std::size_t end_;
  std::size_t at_ = 0;
  int line_ = 1;
};

Expected Reference(const std::uint8_t* data, std::size_t size) {
  Reading file(data, size);
  Expected loaded;
  try {
    file.Find("POINTS:");
    while (!file.AtLineEnd()) {
      if (loaded.points.size() == MaxPoints) file.Message("very much points");
      Vec3i p;
      p.x = file.Number(INT16_MIN, INT16_MAX);
      p.y = file.Number(INT16_MIN, INT16_MAX);
      p.z = file.Number(INT16_MIN, INT16_MAX);
      loaded.points.push_back(p);
      file.SkipLine();
    }
    file.Find("FACES:");
    while (!file.AtLineEnd()) {
      if (loaded.corners.size() == 3 * MaxFaces) file.Message("very much polygons");
      for (int k = 0; k < 3; ++k) loaded.corners.push_back(file.Number(0, INT16_MAX));
      file.SkipLine();
    }
  } catch (const Ended& ended) {
    return ended.how;
  }
  return loaded;
}

// Compares the record in slot 1 with what the file gives.
void CompareRecord(const Expected& expected) {
  const Object3D* object = objectSlots[1];
  if (object == nullptr) Finding("a load returned without a record in its slot");
  const int n = static_cast<int>(expected.points.size());
  const int m = static_cast<int>(expected.corners.size() / 3);
  if (object->pointCount != n || object->faceCount != m)
    Finding("counts " + std::to_string(object->pointCount) + "/" +
            std::to_string(object->faceCount) + ", expected " + std::to_string(n) + "/" +
            std::to_string(m));
  for (int i = 1; i <= n; ++i) {
    const Vec3i& p = object->points[i];
    const Vec3i& q = expected.points[i - 1];
    if (p.x != q.x || p.y != q.y || p.z != q.z) Finding("point " + std::to_string(i) + " differs");
  }
  for (int f = 1; f <= m; ++f)
    for (int k = 1; k <= 3; ++k)
      if (object->faces[f].vertex[k] != expected.corners[3 * (f - 1) + k - 1])
        Finding("face " + std::to_string(f) + " differs");
  const Vec3i zero{0, 0, 0};
  for (const Vec3i* v : {&object->angle, &object->position})
    if (v->x != zero.x || v->y != zero.y || v->z != zero.z)
      Finding("angle or position not zero after a load");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ThrowOnStop();
  CaptureConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static MemoryFile file;
  file.Write(data, size);
  const Expected expected = Reference(data, size);

  std::optional<ProgramStop> stop;
  try {
    LoadObject(1, file.Path());
  } catch (const ProgramStop& stopped) {
    stop = stopped;
  }
  const std::string console = TakeConsole();

  if (stop && !WellFormedStop(*stop)) Finding("malformed stop line: " + stop->line);
  const int code = stop ? stop->code : -1;
  if (code != expected.code)
    Finding("ended with " + std::to_string(code) + ", expected " + std::to_string(expected.code) +
            (stop ? " (" + stop->line + ")" : ""));
  if (console != expected.console) Finding("console \"" + console + "\"");
  if (stop && stop->line != expected.line)
    Finding("stop line \"" + stop->line + "\", expected \"" + expected.line + "\"");
  if (code == -1) CompareRecord(expected);
  if (code == 0 && objectSlots[1] != nullptr) Finding("a refused file left its record in the slot");

  // A run-time error leaves the half-filled record in the slot; nothing else will free it.
  FreeObject(1);
  return 0;
}
