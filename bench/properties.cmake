# Reading properties of many files, as an import does (bench/properties.sh compares it with exiv2
# and exiftool).
if(TARGET lv_platform_imageio_read AND TARGET lv_platform_dispatch)
  add_executable(lv_read_properties ${CMAKE_CURRENT_LIST_DIR}/lv_read_properties.cpp)
  target_link_libraries(lv_read_properties PRIVATE lv_options lv_platform_imageio_read
                                                   lv_platform_dispatch)
endif()
