# The process's memory across five conversions in one window session (bench_window_memory.cpp).
if(TARGET lv_ui_shell)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  add_executable(bench_window_memory ${CMAKE_CURRENT_LIST_DIR}/bench_window_memory.cpp)
  target_link_libraries(bench_window_memory PRIVATE lv_options lv_ui_shell Qt6::Test)
  target_compile_definitions(bench_window_memory PRIVATE
    LV_IMAGESERVICE_PATH="$<TARGET_FILE:lumivorant-imageservice>")
  add_dependencies(bench_window_memory lumivorant-imageservice)
endif()
