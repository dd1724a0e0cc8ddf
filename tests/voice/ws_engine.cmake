# The PC-microphone engine and the capture-device list over the in-process
# capture backend, streaming to the fake speech service.
talvex_add_test(talvex_ws_engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ws_engine_test.cpp
  LIBS talvex_voice talvex_fake_speech_service)
target_compile_definitions(talvex_ws_engine_tests PRIVATE TALVEX_TEST_SKIN_DIR="${PROJECT_SOURCE_DIR}/skin")
