# Reading photos into the editing layout: decoding, orientation, fitting, quarter turns.
if(TARGET lv_platform_imageio_read AND TARGET lv_platform_imageio_write)
  lv_benchmark(bench_bitmap
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_bitmap.cpp
    DEPS lv_bitmap lv_platform_imageio_read lv_platform_imageio_write)
endif()
