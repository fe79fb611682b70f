/*
 * Turns stops into C++ exceptions by installing a throwing handler, then catches them as values.
 */
#include "runtime/caught_stop.h"

#include "runtime/stop.h"

namespace {

[[noreturn]] void ThrowStop(int code, const std::string& line) {
  throw ProgramStop{code, line};
}

}  // namespace

void ThrowOnStop() {
  SetStopHandler(ThrowStop);
}

ProgramStop StopOf(const std::function<void()>& code) {
  StopHandler previous = SetStopHandler(ThrowStop);
  ProgramStop stop;
  try {
    code();
  } catch (const ProgramStop& caught) {
    stop = caught;
  }
  // Reached after a return or a caught stop, so calls can nest.
  SetStopHandler(previous);
  return stop;
}

int RunErrorOf(const std::function<void()>& code) {
  return StopOf(code).code;
}
