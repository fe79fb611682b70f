#include "platform/pacer.h"

#include <thread>

namespace platform {

namespace {

using Ticks = std::chrono::nanoseconds;
constexpr std::int64_t NanosPerSecond = 1'000'000'000;

}  // namespace

RetracePacer::Clock::time_point RetracePacer::Tick(std::int64_t index) const {
  // index * 10^9 stays far inside 64 bits for centuries of ticks.
  return start_ + std::chrono::duration_cast<Clock::duration>(
                      Ticks(index * NanosPerSecond / TicksPerSecond));
}

RetracePacer::Clock::time_point RetracePacer::NextTick(Clock::time_point now) const {
  if (now < start_) return start_;
  const std::int64_t elapsed = std::chrono::duration_cast<Ticks>(now - start_).count();
  std::int64_t index = elapsed * TicksPerSecond / NanosPerSecond;
  // The integer division may land one tick short of now; step until strictly after it.
  while (Tick(index) <= now) ++index;
  return Tick(index);
}

void RetracePacer::WaitNextTick() const {
  std::this_thread::sleep_until(NextTick(Clock::now()));
}

}  // namespace platform
