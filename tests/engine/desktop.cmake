# The desktop entry the build writes must pass the distribution's validator (desktop-file-utils).
add_test(NAME engine.desktop.entry-validates
         COMMAND desktop-file-validate ${CMAKE_BINARY_DIR}/resources/lumivorant.desktop)
