# The tip windows and their frame animation on the window system with the
# project's skin, a recording translation engine (defined in the test, in
# place of the engine's library member) and a simulated Bluetooth mouse that
# types the device paste into a foreign text field.
talvex_add_test(talvex_voice_tips_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/voice_tips_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/simulated_devices.cpp
  LIBS talvex_voice talvex_device)
target_compile_definitions(talvex_voice_tips_tests PRIVATE TALVEX_TEST_SKIN_DIR="${PROJECT_SOURCE_DIR}/skin")
