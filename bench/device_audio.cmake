# Device-audio decoding speed in samples per second, both decoders, over
# audio from the tests' IMA encoder. The decoders share their object with
# the audio handlers, which reach the main window's engine, so the shell is
# linked after the device library.
add_executable(talvex_device_audio_bench ${CMAKE_CURRENT_LIST_DIR}/device_audio_bench.cpp)
target_link_libraries(talvex_device_audio_bench PRIVATE talvex_device talvex_app talvex_test_support
  benchmark::benchmark)
