# The viewer on 24-megapixel photos beside libjpeg-turbo's own decoding of them: first paint, the
# photo at screen size, 100 %, the next photo (a plain program, not a Google Benchmark; photos
# from bench/make_viewer_photos.sh).
if(TARGET lv_ui_shell)
  add_executable(bench_viewer ${CMAKE_CURRENT_LIST_DIR}/bench_viewer.cpp)
  target_link_libraries(bench_viewer PRIVATE lv_options lv_ui_shell lv::jpeg)
  add_dependencies(bench_viewer lumivorant-imageservice)
  target_compile_definitions(bench_viewer PRIVATE
    LV_IMAGESERVICE_PATH="$<TARGET_FILE:lumivorant-imageservice>")
endif()
