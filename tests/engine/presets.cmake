# End-to-end tests of `lumivorant presets`, `convert --preset` and `copy` on photos made at test
# time (presets/presets_e2e.sh), each with its own XDG folders.
if(TARGET lumivorant AND TARGET convert_fixtures)
  foreach(scenario list-and-show convert-preset copy-rename copy-duplicates copy-pairs copy-usage)
    add_test(NAME engine.presets.${scenario}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/presets/presets_e2e.sh
                     $<TARGET_FILE:lumivorant> $<TARGET_FILE:convert_fixtures>
                     ${CMAKE_BINARY_DIR}/test-tmp/engine-presets ${scenario})
  endforeach()
endif()
