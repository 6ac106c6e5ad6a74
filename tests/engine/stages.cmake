# End-to-end tests of the tone, colour and geometry actions through `lumivorant convert --stages`
# (stages/stages_e2e.sh), in 8-bit and in the float editing layout, and of the watermark,
# metadata, profile and alpha actions through --action (stages/actions_e2e.sh).
if(TARGET lumivorant AND TARGET lv_convert)
  add_executable(stage_fixtures ${CMAKE_CURRENT_LIST_DIR}/stages/StageFixtures.cpp)
  target_link_libraries(stage_fixtures PRIVATE lv_options lv_bitmap lv_platform_imageio
                        lv_platform_color lv_platform_value)
  foreach(depth 8 16 32)
    add_test(NAME engine.stages.depth${depth}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/stages/stages_e2e.sh
                     $<TARGET_FILE:lumivorant> $<TARGET_FILE:stage_fixtures>
                     ${CMAKE_BINARY_DIR}/test-tmp/engine-stages ${depth})
  endforeach()
  # The watermark, metadata, profile and alpha actions through --action (actions_e2e.sh).
  foreach(depth 8 32)
    add_test(NAME engine.actions.depth${depth}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/stages/actions_e2e.sh
                     $<TARGET_FILE:lumivorant> $<TARGET_FILE:stage_fixtures>
                     ${CMAKE_BINARY_DIR}/test-tmp/engine-stages ${depth})
  endforeach()
endif()
