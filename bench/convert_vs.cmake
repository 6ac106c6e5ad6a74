# The libjpeg-turbo floor beside which bench/convert_vs.sh measures the converter.
lv_pkg(jpeg libjpeg)
add_executable(lv_jpeg_floor ${CMAKE_CURRENT_LIST_DIR}/lv_jpeg_floor.cpp)
target_link_libraries(lv_jpeg_floor PRIVATE lv_options lv::jpeg)
# How far a reduced read strays from the full-size path, per decode margin.
if(TARGET lv_convert)
  add_executable(lv_reduced_psnr ${CMAKE_CURRENT_LIST_DIR}/lv_reduced_psnr.cpp)
  target_link_libraries(lv_reduced_psnr PRIVATE lv_options lv_convert)
endif()
# How far the convert view's file-size estimate lies from the file written, per format.
if(TARGET lv_convert)
  add_executable(lv_size_estimate ${CMAKE_CURRENT_LIST_DIR}/lv_size_estimate.cpp)
  target_link_libraries(lv_size_estimate PRIVATE lv_options lv_convert)
endif()
