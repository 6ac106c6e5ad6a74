# Photo library: import timing (first batch, photos per second) and memory per record; driven by
# bench/import.sh, which also times exiv2 and exiftool on the same files.
if(TARGET lv_library)
  add_executable(bench_library ${CMAKE_CURRENT_LIST_DIR}/bench_library.cpp)
  target_link_libraries(bench_library PRIVATE lv_options lv_library)
endif()
