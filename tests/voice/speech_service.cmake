# The speech-service client against the fake service on 127.0.0.1, with the
# real smart tip on the project's skin.
talvex_add_test(talvex_speech_service_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/speech_service_test.cpp
  LIBS talvex_voice talvex_fake_speech_service)
find_package(jsoncpp CONFIG REQUIRED)
target_link_libraries(talvex_speech_service_tests PRIVATE JsonCpp::JsonCpp)
target_compile_definitions(talvex_speech_service_tests PRIVATE TALVEX_TEST_SKIN_DIR="${PROJECT_SOURCE_DIR}/skin")
# The TLS peer of the verification test.
find_package(Boost 1.74 REQUIRED CONFIG)
target_link_libraries(talvex_speech_service_tests PRIVATE Boost::headers OpenSSL::SSL OpenSSL::Crypto)
# Asio's memory fences are not modelled by ThreadSanitizer.
target_compile_options(talvex_speech_service_tests PRIVATE $<$<BOOL:${TALVEX_TSAN}>:-Wno-tsan>)
