# The viewer on 24-megapixel photos: first paint, the decoded photo, the full-size picture and the
# next photo (a plain program, not a Google Benchmark; photos from bench/make_viewer_photos.sh).
if(TARGET lv_ui_shell)
  add_executable(bench_viewer ${CMAKE_CURRENT_LIST_DIR}/bench_viewer.cpp)
  target_link_libraries(bench_viewer PRIVATE lv_options lv_ui_shell)
  add_dependencies(bench_viewer lumivorant-imageservice)
  target_compile_definitions(bench_viewer PRIVATE
    LV_IMAGESERVICE_PATH="$<TARGET_FILE:lumivorant-imageservice>")
endif()
