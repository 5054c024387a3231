// Switches of the drawing code that only its tests turn.
#pragma once

namespace gfx_internal {

// When true, the copies use 16-byte vectors even where the processor offers 32-byte ones, so
// that tests can check both on one machine.
extern bool narrowCopiesOnly;

}  // namespace gfx_internal
