# The dictation engine and its request signing, against the fake dictation
# service over TLS on 127.0.0.1, with the real tips on the project's skin.
talvex_add_test(talvex_xf_engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/xf_engine_test.cpp
  LIBS talvex_voice talvex_fake_dictation_service)
target_link_libraries(talvex_xf_engine_tests PRIVATE JsonCpp::JsonCpp)
target_compile_definitions(talvex_xf_engine_tests PRIVATE TALVEX_TEST_SKIN_DIR="${PROJECT_SOURCE_DIR}/skin")
