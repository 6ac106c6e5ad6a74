# Value helpers and ordered collections: name sorting, date text, EXIF dates, request queues.
lv_benchmark(bench_util
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_util.cpp
  DEPS lv_util lv_library)
