# Browser grid: layout matrix for 100,000 photos, visible-cell lookup, and painting a full screen of
# cells with cached thumbnails.
if(TARGET lv_ui_browser)
  lv_benchmark(bench_browser SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_browser.cpp DEPS lv_ui_browser)
  lv_benchmark(bench_browser_paint
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_browser_paint.cpp DEPS lv_ui_browser)
  lv_benchmark(bench_browser_update
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_browser_update.cpp DEPS lv_ui_browser)
endif()
