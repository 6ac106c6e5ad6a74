# The convert view's live preview: time from an edit to the new preview on a 24 MP photo.
if(TARGET lv_ui_convert)
  lv_benchmark(bench_convert_preview
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_convert_preview.cpp
    DEPS lv_ui_convert)
endif()
