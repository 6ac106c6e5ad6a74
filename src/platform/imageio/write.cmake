# The writing half of image I/O: ImageDestination, one encoder per format behind the table in
# ImageEncoder.cpp, and the exiv2 metadata writer.
lv_pkg(exiv2 exiv2)
lv_pkg(jpeg libjpeg)
lv_pkg(turbojpeg libturbojpeg)
lv_pkg(png libpng)
lv_pkg(tiff libtiff-4)
lv_pkg(openjp2 libopenjp2)
lv_pkg(imagequant imagequant)
lv_pkg(cairo_pdf cairo-pdf)
lv_pkg(webp libwebp)
lv_pkg(webpmux libwebpmux)
lv_pkg(heif libheif)
lv_pkg(jxl libjxl)
lv_pkg(jxl_threads libjxl_threads)

set(LV_IMAGEIO_WRITE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ImageDestination.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutputFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutputLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetadataWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MetadataPolicy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegTransform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JpegEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GainMapWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TiffEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GifEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Jpeg2000Encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BmpEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PdfEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebpEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeifEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JxlEncoder.cpp)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/MetadataWriter.cpp
  PROPERTIES COMPILE_OPTIONS -Wno-deprecated-declarations)

lv_library(lv_platform_imageio_write
  SOURCES ${LV_IMAGEIO_WRITE_SOURCES}
  DEPS lv_platform_value lv_platform_pixels lv_platform_color
  PRIVATE_DEPS lv_platform_graphics lv_platform_dispatch lv_platform_imageio_read lv::exiv2 lv::jpeg
               lv::turbojpeg lv::png lv::tiff lv::openjp2 lv::imagequant lv::cairo_pdf lv::webp
               lv::webpmux gif)
lv_pkg_opened(lv_platform_imageio_write heif jxl jxl_threads)
