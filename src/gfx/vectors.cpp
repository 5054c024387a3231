/*
 * Looks for AVX2 once, during static initialisation, and keeps the answer for UseWide.
 */
#include "gfx/vectors.h"

namespace gfx_vectors {

namespace {

bool FindWide() {
#if defined(TANVEK_WIDE)
  // Static initialisers may run before the compiler runtime's own CPU detection.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

}  // namespace

bool wideAvailable = FindWide();
bool narrowOnly = false;

}  // namespace gfx_vectors
