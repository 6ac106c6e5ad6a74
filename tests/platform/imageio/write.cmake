# Tests of the writing half of image I/O (ImageDestination, encoders, metadata writer); files are
# read back with ImageSource and with independent command-line tools.
lv_test(imageio_write_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ImageDestinationTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MetadataWriteTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MetadataFidelityTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MetadataPolicyTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModernFormatTests.cpp
  DEPS lv_platform_imageio_write lv_platform_imageio_read lv_platform_color)
