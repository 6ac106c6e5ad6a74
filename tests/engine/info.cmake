# End-to-end tests of `lumivorant info` on files made at test time (info/info_e2e.sh).
if(TARGET lumivorant)
  foreach(scenario camera-photo raw plist json heic unreadable)
    add_test(NAME engine.info.${scenario}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/info/info_e2e.sh $<TARGET_FILE:lumivorant>
                     ${CMAKE_BINARY_DIR}/test-tmp/engine-info ${scenario})
  endforeach()
endif()
