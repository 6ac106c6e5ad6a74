# Platform foundation: the parallel sweep's overhead, queues, property lists.
lv_benchmark(bench_platform_foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_platform_foundation.cpp
  DEPS lv_platform_dispatch lv_platform_value)
