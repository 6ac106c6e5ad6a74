# Grouping, filtering and sorting 100,000 records: regroup by each default preset, add and
# remove 1,000 photos in a grouped tree, refilter and sort the list.
lv_benchmark(bench_grouping
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_grouping.cpp
  DEPS lv_library)
