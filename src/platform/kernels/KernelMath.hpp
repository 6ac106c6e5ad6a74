// Small arithmetic helpers shared by the kernel sources; written so that GCC vectorises the loops
// that use them (selects instead of branches, no library calls).
#pragma once

#include <cstdint>

// Hot loops are compiled three times, for AVX-512 (x86-64-v4: masks for the selects, 32
// registers, which made the HSL and HSV loops half again as fast), for AVX2 (eight floats per
// step) and for the baseline (four), and the loader picks one per machine ("arch=x86-64-v4" is
// chosen by the processor's features, where an "arch=" naming a processor would be chosen by its
// model). No clone may fuse multiply-adds (the kernels build with -ffp-contract=off) or use
// approximate reciprocals, so all give bit-identical results.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(LV_NO_KERNEL_CLONES)
#define LV_KERNEL_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define LV_KERNEL_CLONES
#endif

namespace lvp::kernel_math {

inline float minf(float a, float b) {
    return b < a ? b : a;
}
inline float maxf(float a, float b) {
    return a < b ? b : a;
}
inline float absf(float a) {
    return a < 0.0f ? -a : a;
}
// NaN goes to lo.
inline float clampf(float v, float lo, float hi) {
    v = v > lo ? v : lo;
    return v < hi ? v : hi;
}

// Round to nearest, ties to even, after clamping to 0..255. Adding 1.5 × 2^23 leaves no fraction
// bits for values of this size, so the default rounding mode does the work without a rint call.
inline std::uint8_t roundEvenToByte(float v) {
    v = clampf(v, 0.0f, 255.0f);
    v = (v + 12582912.0f) - 12582912.0f;
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(v));
}

// Truncation toward zero after clamping to 0..255.
inline std::uint8_t truncToByte(float v) {
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(clampf(v, 0.0f, 255.0f)));
}

}  // namespace lvp::kernel_math
