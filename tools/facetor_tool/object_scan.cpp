#include "tools/facetor_tool/object_scan.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "object/object_file.h"
#include "runtime/stop.h"
#include "tools/facetor_tool/input_file.h"

namespace tool {

namespace {

// A header must stand within this many lines of where its search begins.
constexpr int MaxSearchLines = 1024;

// A stop of the reader (a read error of the device), caught instead of ending the tool.
struct ReaderStop {
  int code;
  std::string line;
};

[[noreturn]] void ThrowReaderStop(int code, const std::string& line) {
  throw ReaderStop{code, line};
}

// Turns the reader's stops into exceptions for as long as it lives.
class CatchStops {
 public:
  CatchStops() : previous_(SetStopHandler(ThrowReaderStop)) {}
  ~CatchStops() { SetStopHandler(previous_); }
  CatchStops(const CatchStops&) = delete;
  CatchStops& operator=(const CatchStops&) = delete;

 private:
  StopHandler previous_;
};

// A load that ended: how, where and why.
struct Ended {
  LoadEnd end;
  std::string message;
  int code;
  int line;
  std::string why;
};

// Skips lines up to and with the header line, as the loader's header search does.
std::optional<Ended> FindHeader(ObjectFileReader& file, const std::string& header,
                                int& headerLine) {
  for (int count = 1;; ++count) {
    if (count > MaxSearchLines) {
      return Ended{
          LoadEnd::Message, "this is no object file", 0, file.Line(),
          "no \"" + header + "\" line within " + std::to_string(MaxSearchLines) + " lines"};
    }
    const int line = file.Line();
    const std::string text = file.ReadHeaderLine();
    if (file.AtFileEnd()) {
      std::string why = text == header ? "the \"" + header + "\" line is the last thing in the file"
                                       : "the file ends before a \"" + header + "\" line";
      return Ended{LoadEnd::Message, "this is no object file", 0, line, why};
    }
    if (text == header) {
      headerLine = line;
      return std::nullopt;
    }
  }
}

// Reads one number that must lie in lo..hi, as the loader does; an end when it does not.
std::optional<Ended> ReadValue(ObjectFileReader& file, int lo, int hi, const char* what,
                               std::int32_t& value) {
  const std::optional<std::int32_t> read = file.ReadInteger();
  const int line = file.Line();
  const std::string where =
      "Runtime error %d at line " + std::to_string(line) + " of the object file.";
  auto stop = [&](int code, std::string why) {
    std::string message = where;
    message.replace(message.find("%d"), 2, std::to_string(code));
    return Ended{LoadEnd::RunError, message, code, line, std::move(why)};
  };
  if (!read) return stop(106, std::string("a ") + what + " that is not a whole number");
  if (*read < lo || *read > hi) {
    return stop(201, std::string("a ") + what + " " + std::to_string(*read) + " outside " +
                         std::to_string(lo) + ".." + std::to_string(hi));
  }
  value = *read;
  return std::nullopt;
}

// The loader's steps after the file is open; an end when it would not complete.
std::optional<Ended> Load(ObjectFileReader& file, int maxPoints, int maxFaces, LoadOutcome& out) {
  if (auto ended = FindHeader(file, "POINTS:", out.pointsHeaderLine)) return ended;
  while (!file.AtLineEnd()) {
    if (static_cast<int>(out.points.size()) == maxPoints) {
      return Ended{LoadEnd::Message, "very much points", 0, file.Line(),
                   "more than " + std::to_string(maxPoints) + " points"};
    }
    ScannedPoint point{{0, 0, 0}, 0};
    for (int k = 0; k < 3; ++k) {
      if (auto ended = ReadValue(file, INT16_MIN, INT16_MAX, "coordinate", point.at[k]))
        return ended;
      if (k == 0) point.line = file.Line();
    }
    out.points.push_back(point);
    file.SkipRestOfLine();
  }

  if (auto ended = FindHeader(file, "FACES:", out.facesHeaderLine)) return ended;
  while (!file.AtLineEnd()) {
    if (static_cast<int>(out.faces.size()) == maxFaces) {
      return Ended{LoadEnd::Message, "very much polygons", 0, file.Line(),
                   "more than " + std::to_string(maxFaces) + " faces"};
    }
    ScannedFace face{{0, 0, 0}, 0};
    for (int k = 0; k < 3; ++k) {
      if (auto ended = ReadValue(file, 0, INT16_MAX, "point number", face.vertex[k])) return ended;
      if (k == 0) face.line = file.Line();
    }
    out.faces.push_back(face);
    file.SkipRestOfLine();
  }
  return std::nullopt;
}

// The whole file as bytes, up to its first Ctrl-Z; nothing when it cannot be read.
std::optional<std::string> FileBytes(const std::string& path) {
  std::string error;
  std::optional<std::string> bytes = ReadInputFile(path, MaxObjectFileBytes, error);
  if (!bytes) return std::nullopt;
  if (std::size_t end = bytes->find('\x1A'); end != std::string::npos) bytes->resize(end);
  return bytes;
}

}  // namespace

LoadOutcome ScanObjectFile(const std::string& path, int maxPoints, int maxFaces) {
  LoadOutcome out;
  std::unique_ptr<ObjectFileReader> file = ObjectFileReader::Open(path);
  if (!file) {
    out.end = LoadEnd::NotOpened;
    out.message = "object file doesn't exist";
    out.why = "it cannot be opened for reading";
    return out;
  }
  CatchStops catching;
  std::optional<Ended> ended;
  try {
    ended = Load(*file, maxPoints, maxFaces, out);
  } catch (const ReaderStop& stop) {
    ended = Ended{LoadEnd::RunError, stop.line, stop.code, file->Line(), "a read error"};
  }
  if (ended) {
    out.end = ended->end;
    out.message = ended->message;
    out.code = ended->code;
    out.line = ended->line;
    out.why = ended->why;
  }
  return out;
}

std::string LineText(const std::string& path, int n) {
  const std::optional<std::string> bytes = FileBytes(path);
  if (!bytes || n < 1) return "";
  std::size_t start = 0;
  for (int line = 1; line < n; ++line) {
    start = bytes->find('\r', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  if (start < bytes->size() && (*bytes)[start] == '\n') ++start;
  std::size_t end = bytes->find('\r', start);
  return bytes->substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool HasOnlyLfLineEnds(const std::string& path) {
  const std::optional<std::string> bytes = FileBytes(path);
  return bytes && bytes->find('\n') != std::string::npos && bytes->find('\r') == std::string::npos;
}

}  // namespace tool
