# Pixel kernels on a 24-megapixel bitmap: megapixels per second beside a copy of the same planes.
lv_benchmark(bench_kernels
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_kernels.cpp
  DEPS lv_bitmap lv_platform_kernels lv_platform_dispatch)
