# The reading half of image I/O: ImageSource, one decoder per codec, exiv2 metadata, type
# identifiers, and the property-key vocabulary and metadata mapping shared with the writing half.
lv_pkg(exiv2 exiv2)

set(LV_IMAGEIO_READ_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MetadataMapping.cpp)

lv_library(lv_platform_imageio_read
  SOURCES ${LV_IMAGEIO_READ_SOURCES}
  DEPS lv_platform_value)
