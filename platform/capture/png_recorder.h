// The PNG capture: every presented frame as its own indexed-colour PNG, numbered in the name.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/recorder.h"

namespace platform {

// A file name with a frame number in it, written as one printf-style %d conversion with an
// optional 0 flag and width ("frames/f%04d.png"). It is formatted here, never by printf: the
// name comes from outside.
struct FrameNamePattern {
  std::string before;
  std::string after;
  bool zeroPadded = false;
  int width = 0;
};

// Reads a pattern; gives the reason when it is not exactly one such conversion and no other %.
std::variant<FrameNamePattern, std::string> ParseFrameNamePattern(std::string_view name);

// The name of frame number (from 1).
std::string FrameName(const FrameNamePattern& pattern, long number);

// Writes the frame as an indexed 320x200 PNG in its palette's colours; tells whether all of it
// reached the file.
bool WriteFramePng(std::FILE* file, const FrameBytes& frame, const PaletteBytes& palette);

// Checks the pattern and opens the first frame's file, which stays locked while the sequence is
// written; gives the reason when it cannot.
std::variant<std::unique_ptr<Recorder>, std::string> OpenPngRecorder(const std::string& path);

}  // namespace platform
