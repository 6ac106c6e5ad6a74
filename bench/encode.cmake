# Encoding a 12-megapixel RGB photo: JPEG quality 0.8, PNG and TIFF LZW, with cjpeg as reference.
if(TARGET lv_platform_imageio_write)
  lv_benchmark(bench_encode
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_encode.cpp
    DEPS lv_platform_imageio_write lv_platform_color)
endif()
