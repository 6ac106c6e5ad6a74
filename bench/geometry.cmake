# Geometry and colour kernels: scaling, quarter turns, ICC conversion; and the PPM resizer that
# bench/compare_resize.sh times against ImageMagick and libvips.
lv_benchmark(bench_geometry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_geometry.cpp
  DEPS lv_platform_geometry lv_platform_color lv_platform_dispatch)
add_executable(lv_resize_ppm ${CMAKE_CURRENT_LIST_DIR}/lv_resize_ppm.cpp)
target_link_libraries(lv_resize_ppm PRIVATE lv_options lv_platform_geometry)
