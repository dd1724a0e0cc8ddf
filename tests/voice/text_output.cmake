# Text output into the foreground application: the real main window typing
# into the simulated foreign application, with a simulated receiver for the
# pastes the mouse types.
talvex_add_test(talvex_text_output_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/text_output_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/simulated_devices.cpp
  LIBS talvex_app)
target_compile_definitions(talvex_text_output_tests PRIVATE TALVEX_TEST_SKIN_DIR="${PROJECT_SOURCE_DIR}/skin")
