# More than one machine: --files-from, --null and --shard of convert and copy; three shards run
# by GNU parallel write exactly the files of one run (scale-out/scale_out_e2e.sh).
if(TARGET lumivorant)
  foreach(scenario parallel same-bytes rerun lists)
    add_test(NAME engine.scale-out.${scenario}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/scale-out/scale_out_e2e.sh
                     $<TARGET_FILE:lumivorant> ${CMAKE_BINARY_DIR}/test-tmp/engine-scale-out
                     ${scenario})
  endforeach()
endif()
