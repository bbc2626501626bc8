// ISA-L's AVX2 and AVX-512 routines can return with the upper halves of the
// vector registers in use. Code compiled for plain x86-64 (SSE) that runs
// after them then pays a transition penalty on every vector instruction:
// measured here, the scan's statistics ran four times slower after an
// isal_inflate step. Clearing the upper halves after each ISA-L call ends
// that; it costs a few cycles per call (one call per 128 KiB or more).
#pragma once

namespace qel {

inline void ClearUpperVectorState() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool bAvx = __builtin_cpu_supports("avx");  // vzeroupper needs AVX
  if (bAvx) asm volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace qel
