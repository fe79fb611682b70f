// Standard input, output and error as every later opening expects them: open.
#pragma once

namespace platform {

// Opens /dev/null as each of descriptors 0, 1 and 2 that is closed, so that no file opened later
// takes one of their numbers: a capture opened as descriptor 2 (`2>&-`) would get every message a
// library writes to standard error written into it.
void OpenClosedStandardStreams();

}  // namespace platform
