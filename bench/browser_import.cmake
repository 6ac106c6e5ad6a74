# The photo list end to end: importing a folder of photos to the first screen of thumbnails, the
# event loop's stalls, and repaints of cached cells (a plain program, not a Google Benchmark).
if(TARGET lv_ui_shell)
  add_executable(bench_browser_import ${CMAKE_CURRENT_LIST_DIR}/bench_browser_import.cpp)
  target_link_libraries(bench_browser_import PRIVATE lv_options lv_ui_shell)
  add_dependencies(bench_browser_import lumivorant-imageservice)
  target_compile_definitions(bench_browser_import PRIVATE
    LV_IMAGESERVICE_PATH="$<TARGET_FILE:lumivorant-imageservice>")
endif()
