// The game's 32-bit integers wrap on overflow, as they did on the device; this gives the same
// results without undefined behaviour (the distance reaches 2^31 after some 170 days of flight).
#pragma once

#include <cstdint>

inline int32_t Wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
