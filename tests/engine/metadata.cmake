# End-to-end tests of metadata through `lumivorant convert` (metadata/metadata_e2e.sh).
if(TARGET lumivorant)
  foreach(scenario fidelity reproducible maker-notes capture-date time-zones)
    add_test(NAME engine.metadata.${scenario}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/metadata/metadata_e2e.sh
                     $<TARGET_FILE:lumivorant> ${CMAKE_BINARY_DIR}/test-tmp/engine-metadata
                     ${scenario})
  endforeach()
endif()
