# Watermarks: a tiled text watermark with shadow on a 24 MP photo, and the sample renderer that
# scripts/render-watermark-samples runs for checking placement by eye (through the action kinds).
lv_benchmark(bench_compositing
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_compositing.cpp
  DEPS lv_bitmap)
if(TARGET lv_convert AND TARGET lv_platform_imageio_read AND TARGET lv_platform_imageio_write)
  add_executable(lv_render_watermark_samples ${CMAKE_CURRENT_LIST_DIR}/render_watermark_samples.cpp)
  target_link_libraries(lv_render_watermark_samples PRIVATE lv_options lv_convert lv_bitmap
                        lv_platform_imageio_read lv_platform_imageio_write)
endif()
