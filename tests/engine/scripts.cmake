# Tests of the developer scripts that `./run` and `./test` depend on.
add_test(NAME engine.scripts.install-deps-check
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/scripts/install_deps_check.sh
                 ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/test-tmp)
