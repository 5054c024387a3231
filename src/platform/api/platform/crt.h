// The pieces of the Windows CE C runtime whose exact behaviour the game relies on. The rest
// (sprintf, fopen, fprintf, fclose) is the host's standard C library.
#pragma once

namespace crt {

// The runtime's pseudo-random generator: never seeded, the same sequence in every process.
int rand();

}  // namespace crt
