# Building one speech frame (Base64 + JSON) of each common block size.
add_executable(talvex_speech_frame_bench ${CMAKE_CURRENT_LIST_DIR}/speech_frame_bench.cpp)
target_link_libraries(talvex_speech_frame_bench PRIVATE talvex_voice benchmark::benchmark)
