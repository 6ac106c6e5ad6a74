# Geometry and colour kernels: scaling, quarter turns, ICC conversion.
lv_benchmark(bench_geometry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_geometry.cpp
  DEPS lv_platform_geometry lv_platform_color lv_platform_dispatch)
