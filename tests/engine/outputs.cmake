# End-to-end tests of mirrored folder trees, further outputs and the lossless count of
# `lumivorant convert` and `copy` (outputs/outputs_e2e.sh).
if(TARGET lumivorant)
  foreach(scenario tree outputs lossless)
    add_test(NAME engine.outputs.${scenario}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/outputs/outputs_e2e.sh
                     $<TARGET_FILE:lumivorant> ${CMAKE_BINARY_DIR}/test-tmp/engine-outputs
                     ${scenario})
  endforeach()
endif()
