# The MSC recogniser over the project's stand-in library, copied into a
# private program folder as the program would ship it.
talvex_add_test(talvex_msc_recognizer_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/msc_recognizer_test.cpp
  LIBS talvex_voice)
add_dependencies(talvex_msc_recognizer_tests talvex_msc)
target_compile_definitions(talvex_msc_recognizer_tests PRIVATE TALVEX_MSC_LIBRARY="$<TARGET_FILE:talvex_msc>")
