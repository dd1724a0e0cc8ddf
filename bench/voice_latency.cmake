# Voice typing in the running program: from the speech service's final reply
# reaching the client to the text in the foreground application's field
# (p50, p99 over 200 utterances).
add_executable(talvex_voice_latency_bench
  ${CMAKE_CURRENT_LIST_DIR}/voice_latency_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/simulated_devices.cpp
)
target_link_libraries(talvex_voice_latency_bench PRIVATE
  talvex_app talvex_voice talvex_test_support talvex_fake_speech_service)
target_compile_definitions(talvex_voice_latency_bench PRIVATE
  TALVEX_SKIN_ZIP="${TALVEX_SKIN_ZIP}" TALVEX_DEFAULT_KEY_DIR="${PROJECT_SOURCE_DIR}/data/Mouse")
add_dependencies(talvex_voice_latency_bench talvex_skin)
