// The retrace clock of a screen that has no retrace: 70 ticks a second from a steady clock.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

class RetracePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // The refresh rate of the 320x200 mode.
  static constexpr std::int64_t TicksPerSecond = 70;

  // Tick 0 is now.
  RetracePacer() : start_(Clock::now()) {}
  explicit RetracePacer(Clock::time_point start) : start_(start) {}

  // The first tick strictly after the moment given: a wait that starts on a tick lasts a whole
  // period, as a wait that starts during a retrace lasts until the next one.
  Clock::time_point NextTick(Clock::time_point now) const;

  // Sleeps until the next tick after now.
  void WaitNextTick() const;

 private:
  // Each tick is computed from tick 0 alone, so rounding never adds up to drift.
  Clock::time_point Tick(std::int64_t index) const;

  Clock::time_point start_;
};

}  // namespace platform
