#include "runtime/round.h"

#include "runtime/stop.h"

std::int32_t Round(Extended value, Loc where) {
  Extended nearest = nearbyintl(value);
  if (!(nearest >= -2147483648.0L && nearest <= 2147483647.0L)) RunError(201, where);
  return static_cast<std::int32_t>(nearest);
}
