# End-to-end tests of `lumivorant thumbnails`: the shared cache filled through the decoding
# service, and a run that survives its service being killed (thumbnails/thumbnails_e2e.sh).
if(TARGET lumivorant)
  foreach(scenario fill sizes killed)
    add_test(NAME engine.thumbnails.${scenario}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/thumbnails/thumbnails_e2e.sh
                     $<TARGET_FILE:lumivorant> ${CMAKE_BINARY_DIR}/test-tmp/engine-thumbnails
                     ${scenario})
  endforeach()
endif()
