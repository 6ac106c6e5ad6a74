# Tests of the writing half of image I/O (ImageDestination, encoders, metadata writer).
lv_test(imageio_write_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageDestinationTests.cpp
  DEPS lv_platform_imageio_write lv_platform_color)
