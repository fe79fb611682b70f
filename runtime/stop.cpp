/*
 * Every halt and run-time error goes through one replaceable handler, which by default prints the
 * error line, if any, and exits with the code.
 */
#include "runtime/stop.h"

#include <cstdio>
#include <cstdlib>

namespace {

void DefaultStop(int code, const std::string& line) {
  if (!line.empty()) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  std::exit(code);
}

StopHandler stopHandler = DefaultStop;

[[noreturn]] void Stop(int code, const std::string& line) {
  stopHandler(code, line);
  std::abort();  // a handler that returns has broken its contract
}

}  // namespace

StopHandler SetStopHandler(StopHandler handler) {
  StopHandler previous = stopHandler;
  // Null restores the default, so stopHandler can always be called.
  stopHandler = handler != nullptr ? handler : DefaultStop;
  return previous;
}

void Halt(int code) {
  Stop(code, {});
}

void RunError(int code, std::string_view where) {
  Stop(code, "Runtime error " + std::to_string(code) + " at " + std::string(where) + ".");
}

void RunError(int code, Loc where) {
  RunError(code, LocationText(where));
}

std::string LocationText(Loc where) {
  std::string_view file = where.file;
  std::string_view root = FACETOR_SOURCE_DIR "/";
  if (file.starts_with(root)) file.remove_prefix(root.size());
  return std::string(file) + ":" + std::to_string(where.line);
}
