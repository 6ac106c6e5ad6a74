# Tests of the reading half of image I/O (fixtures are made by the tests themselves).
lv_test(imageio_read_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DamagedFilesTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageSourceFormatTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageSourceInputTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JpegBlockMeansTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MetadataReadTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PsdAndJxlReaderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RawDecoderTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SourceBlocksTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TypeAndMappingTests.cpp
  DEPS lv_platform_imageio_read lv::jpeg lv::tiff lv::zlib lv::exiv2)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/TypeAndMappingTests.cpp
  PROPERTIES COMPILE_OPTIONS -Wno-deprecated-declarations)
