# End-to-end tests of `lumivorant list` on a camera-card-like tree made at test time, and of its
# grouping, filter rows and sorting on photos of two cameras (list/list_e2e.sh).
if(TARGET lumivorant)
  foreach(scenario camera-card formats hostile grouping cache cannot-be-read)
    add_test(NAME engine.list.${scenario}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/list/list_e2e.sh $<TARGET_FILE:lumivorant>
                     ${CMAKE_BINARY_DIR}/test-tmp/engine-list ${scenario})
  endforeach()
endif()
