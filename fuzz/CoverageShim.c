/* Edge feedback for libFuzzer from GCC's -fsanitize-coverage=trace-pc: each call site's return
 * address is hashed into a table of 8-bit counters that libFuzzer reads as inline counters. Used
 * when clang cannot compile the tree (clang 14 with libstdc++ 12 rejects lvp::Value's header). */
#include <stddef.h>
#include <stdint.h>

void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* stop);

#define LV_COUNTER_BITS 18
static uint8_t counters[1u << LV_COUNTER_BITS];

__attribute__((constructor)) static void registerCounters(void) {
    __sanitizer_cov_8bit_counters_init(counters, counters + sizeof counters);
}

void __sanitizer_cov_trace_pc(void) {
    uintptr_t pc = (uintptr_t)__builtin_return_address(0);
    counters[(pc ^ (pc >> LV_COUNTER_BITS)) & ((1u << LV_COUNTER_BITS) - 1)]++;
}
