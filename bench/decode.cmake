# Decoding a 12-megapixel JPEG: full, DCT-scaled, thumbnail, properties; djpeg as the reference.
if(TARGET lv_platform_imageio_read)
  lv_benchmark(bench_decode
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_decode.cpp
    DEPS lv_platform_imageio_read)
endif()
