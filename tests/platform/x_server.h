// An X server of the tests' own (Xvfb) and the screenshots they take of it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  const std::uint8_t* At(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

// Reads a binary PPM as ImageMagick writes it.
std::optional<Screenshot> ReadPpm(const std::string& path);

// An Xvfb of the tests' own, 1280x1024, without a window manager; ended with the object.
class XServer {
 public:
  XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer();

  // The display's name, empty when the server did not start.
  const std::string& Name() const { return display_; }

  // Ends the server with the signal (SIGKILL: as a crash would).
  void End(int signal);

  // Whether the server runs, or else what it said.
  std::string State();

 private:
  inline static int count_ = 0;
  std::string log_;
  pid_t pid_ = -1;
  int numbers_ = -1;  // where the server wrote its display number
  std::string display_;
};
