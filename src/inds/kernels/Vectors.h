// Generic vectors of doubles for the passes built once per vector width (SSE2, and AVX2 chosen at
// run time), and the choice between the builds. Only for the .cpp files of those passes: wide
// vectors must never cross a call outside the AVX2 functions.
#pragma once

// The wide vectors never cross a call: everything that handles them is inlined into the AVX2
// functions, so the note about their calling convention does not apply (in the including file
// too).
#pragma GCC diagnostic ignored "-Wpsabi"

#include <atomic>
#include <cstdint>

namespace fw::inds::vec {

typedef double V2 __attribute__((vector_size(16)));
typedef double V4 __attribute__((vector_size(32)));

template <class V>
[[gnu::always_inline]] inline V Load(const double* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
[[gnu::always_inline]] inline void Store(double* p, const V& v) {
  __builtin_memcpy(p, &v, sizeof v);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define FW_HAVE_AVX2_PATH 1
#endif

// Set by the tests to run the baseline builds on any machine.
inline std::atomic<bool> wideAllowed{true};

// Whether the AVX2 builds are to be taken.
inline bool UseAvx2() {
#ifdef FW_HAVE_AVX2_PATH
  static const bool have = __builtin_cpu_supports("avx2");
  return have && wideAllowed.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

}  // namespace fw::inds::vec
