# The reading half of image I/O: ImageSource, one decoder per codec, exiv2 metadata, type
# identifiers, and the property-key vocabulary and metadata mapping shared with the writing half.
lv_pkg(exiv2 exiv2)
lv_pkg(jpeg libjpeg)
lv_pkg(png libpng)
lv_pkg(tiff libtiff-4)
lv_pkg(openjp2 libopenjp2)
lv_pkg(webp libwebp)
lv_pkg(webpdemux libwebpdemux)
lv_pkg(heif libheif)
lv_pkg(raw_r libraw_r)
lv_pkg(lcms2 lcms2)
lv_pkg(zlib zlib)
lv_pkg(jxl libjxl)
lv_pkg(jxl_threads libjxl_threads)

set(LV_IMAGEIO_READ_DIR ${CMAKE_CURRENT_LIST_DIR})
lv_library(lv_platform_imageio_read
  SOURCES
    ${LV_IMAGEIO_READ_DIR}/MetadataMapping.cpp
    ${LV_IMAGEIO_READ_DIR}/TypeIdentifiers.cpp
    ${LV_IMAGEIO_READ_DIR}/UnreadFormats.cpp
    ${LV_IMAGEIO_READ_DIR}/ImageSource.cpp
    ${LV_IMAGEIO_READ_DIR}/FileBytes.cpp
    ${LV_IMAGEIO_READ_DIR}/CodecTable.cpp
    ${LV_IMAGEIO_READ_DIR}/CodecLibraries.cpp
    ${LV_IMAGEIO_READ_DIR}/MetadataReader.cpp
    ${LV_IMAGEIO_READ_DIR}/MetadataIptc.cpp
    ${LV_IMAGEIO_READ_DIR}/MetadataMakerNotes.cpp
    ${LV_IMAGEIO_READ_DIR}/MetadataText.cpp
    ${LV_IMAGEIO_READ_DIR}/MetadataXmp.cpp
    ${LV_IMAGEIO_READ_DIR}/XmpSidecar.cpp
    ${LV_IMAGEIO_READ_DIR}/GainMap.cpp
    ${LV_IMAGEIO_READ_DIR}/ShotFiles.cpp
    ${LV_IMAGEIO_READ_DIR}/Thumbnail.cpp
    ${LV_IMAGEIO_READ_DIR}/JpegDecoder.cpp
    ${LV_IMAGEIO_READ_DIR}/JpegDcScan.cpp
    ${LV_IMAGEIO_READ_DIR}/PngDecoder.cpp
    ${LV_IMAGEIO_READ_DIR}/TiffDecoder.cpp
    ${LV_IMAGEIO_READ_DIR}/GifDecoder.cpp
    ${LV_IMAGEIO_READ_DIR}/Jpeg2000Decoder.cpp
    ${LV_IMAGEIO_READ_DIR}/BmpDecoder.cpp
    ${LV_IMAGEIO_READ_DIR}/WebpDecoder.cpp
    ${LV_IMAGEIO_READ_DIR}/HeifDecoder.cpp
    ${LV_IMAGEIO_READ_DIR}/RawDecoder.cpp
    ${LV_IMAGEIO_READ_DIR}/JxlDecoder.cpp
    ${LV_IMAGEIO_READ_DIR}/PsdDecoder.cpp
  DEPS lv_platform_value lv_platform_pixels lv_platform_color
  PRIVATE_DEPS lv_platform_graphics lv_platform_dispatch lv::exiv2 lv::jpeg lv::png lv::tiff lv::openjp2 lv::webp
               lv::webpdemux lv::raw_r lv::lcms2 lv::zlib)
target_link_libraries(lv_platform_imageio_read PRIVATE gif)
# Opened when a HEIF, AVIF or JPEG XL image first comes (CodecLibraries.hpp says why).
lv_pkg_opened(lv_platform_imageio_read heif jxl jxl_threads)
# exiv2 0.27 headers use std::auto_ptr.
set_source_files_properties(${LV_IMAGEIO_READ_DIR}/MetadataReader.cpp
  ${LV_IMAGEIO_READ_DIR}/MetadataText.cpp
  PROPERTIES COMPILE_OPTIONS -Wno-deprecated-declarations)
