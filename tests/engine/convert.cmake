# End-to-end tests of `lumivorant convert` on photos made at test time (convert/convert_e2e.sh).
if(TARGET lumivorant AND TARGET lv_convert)
  add_executable(convert_fixtures ${CMAKE_CURRENT_LIST_DIR}/convert/ConvertFixtures.cpp)
  target_link_libraries(convert_fixtures PRIVATE lv_options lv_platform_imageio lv_platform_color)
  foreach(scenario folder-to-tiff refuses-overwrite options stages-file usage unreadable
                   metadata-policy damaged-raw color-profile formats jobs accounting sources
                   interrupted)
    add_test(NAME engine.convert.${scenario}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/convert/convert_e2e.sh
                     $<TARGET_FILE:lumivorant> $<TARGET_FILE:convert_fixtures>
                     ${CMAKE_BINARY_DIR}/test-tmp/engine-convert ${scenario})
  endforeach()
endif()
