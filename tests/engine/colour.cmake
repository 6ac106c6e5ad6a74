# What `lumivorant convert` writes of gray, RGB, CMYK, Lab and 16-bit photos, against libvips,
# and whether every output keeps what its photo has or says what it dropped (colour/colour_e2e.sh).
if(TARGET lumivorant)
  foreach(scenario ramps kept)
    add_test(NAME engine.colour.${scenario}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/colour/colour_e2e.sh
                     $<TARGET_FILE:lumivorant> ${CMAKE_BINARY_DIR}/test-tmp/engine-colour-${scenario}
                     ${scenario})
  endforeach()
endif()
