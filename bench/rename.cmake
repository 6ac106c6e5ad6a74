# The batch renamer: names for large photo lists with the preview's duplicate check.
lv_benchmark(bench_rename
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_rename.cpp
  DEPS lv_rename)
