// What the imaging module's inner loops share: pixel vectors where the compiler offers them,
// and whether this processor takes the 32-byte ones. Internal to src/gfx and its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gfx/surface.h"

#if defined(__GNUC__) || defined(__clang__)
#define TANVEK_INLINE inline __attribute__((always_inline))
// 16-byte vectors: every target the compiler builds for has them or makes them of smaller moves.
#define TANVEK_VECTORS 1
#else
#define TANVEK_INLINE inline
#endif

// 32-byte vectors on x86-64 processors that have AVX2 (looked for at run time, since the
// build itself targets every x86-64), for the loops that run over the rows of every frame.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TANVEK_WIDE 1
#endif

namespace gfx_vectors {

#if defined(TANVEK_VECTORS)
typedef uint16_t Lanes __attribute__((vector_size(16)));  // 8 pixels
#endif
#if defined(TANVEK_WIDE)
typedef uint16_t Wide __attribute__((vector_size(32)));  // 16 pixels
#endif

// Vectors go by reference only: a 32-byte vector passed by value would take another calling
// convention in code built without AVX. Loads and stores need no alignment.
template <typename V>
TANVEK_INLINE void Load(V& v, const uint16_t* p) {
  std::memcpy(&v, p, sizeof v);
}

template <typename V>
TANVEK_INLINE void Store(uint16_t* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

template <typename V>
TANVEK_INLINE void Splat(V& v, uint16_t value) {
  uint16_t lanes[sizeof(V) / sizeof(uint16_t)];
  for (uint16_t& lane : lanes) lane = value;
  Load(v, lanes);
}

// True once start-up has found that this processor runs the 32-byte code (false before, which
// only means the 16-byte code is used).
extern bool wideAvailable;

// Set by tests to check the 16-byte code on a processor that would take the 32-byte one.
extern bool narrowOnly;

// True when the 32-byte code is built and this processor runs it, and tests have not asked for
// the 16-byte code instead.
inline bool UseWide() {
#if defined(TANVEK_WIDE)
  return wideAvailable && !narrowOnly;
#else
  return false;
#endif
}

// True when the two images' pixel stores share any byte: the fast paths assume they do not.
inline bool StoresOverlap(const Surface& a, const Surface& b) {
  const uintptr_t aStart = reinterpret_cast<uintptr_t>(a.pixels);
  const uintptr_t bStart = reinterpret_cast<uintptr_t>(b.pixels);
  const uintptr_t aEnd = aStart + static_cast<size_t>(a.width) * static_cast<size_t>(a.height) * 2;
  const uintptr_t bEnd = bStart + static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 2;
  return aStart < bEnd && bStart < aEnd;
}

#if defined(TANVEK_VECTORS)
// Where the source's pixels are the key, the target's; elsewhere the source's.
template <typename V>
TANVEK_INLINE void Merge(V& target, const V& source, const V& keys) {
  const V keep = reinterpret_cast<V>(source == keys);
  target = (target & keep) | (source & ~keep);
}
#endif

}  // namespace gfx_vectors
