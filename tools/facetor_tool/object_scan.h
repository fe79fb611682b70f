// Reading an object file step by step as the programs' loader does, keeping where each
// number stood and how the loader would end.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tool {

struct ScannedPoint {
  std::array<std::int32_t, 3> at;
  int line;  // the line of its first number
};

struct ScannedFace {
  std::array<std::int32_t, 3> vertex;  // point numbers as written
  int line;
};

// How a load ends.
enum class LoadEnd {
  Loaded,     // the record is complete
  NotOpened,  // "object file doesn't exist"
  Message,    // one of the loader's other lines, in message
  RunError,   // a run-time error stop, with code and the loader's own stop line in message
};

// What the loader would do with a file, and everything it read before it ended.
struct LoadOutcome {
  LoadEnd end = LoadEnd::Loaded;
  std::string message;  // the loader's line: a message, or "Runtime error N at ...".
  int code = 0;         // the run-time error number
  int line = 0;         // the line where the load ended
  std::string why;      // what made it end, for people
  std::vector<ScannedPoint> points;
  std::vector<ScannedFace> faces;
  int pointsHeaderLine = 0;
  int facesHeaderLine = 0;
};

// Reads the file as a loader with these capacities would; the largest capacities read all of it.
LoadOutcome ScanObjectFile(const std::string& path, int maxPoints = std::numeric_limits<int>::max(),
                           int maxFaces = std::numeric_limits<int>::max());

// The text of line n (from 1) of the file as the loader counts lines, for quoting; empty when
// there is no such line.
std::string LineText(const std::string& path, int n);

// True when the file holds an LF that follows no CR but no CR at all: lines a loader never sees.
bool HasOnlyLfLineEnds(const std::string& path);

}  // namespace tool
