# The libjpeg-turbo floor beside which bench/convert_vs.sh measures the converter.
lv_pkg(jpeg libjpeg)
add_executable(lv_jpeg_floor ${CMAKE_CURRENT_LIST_DIR}/lv_jpeg_floor.cpp)
target_link_libraries(lv_jpeg_floor PRIVATE lv_options lv::jpeg)
