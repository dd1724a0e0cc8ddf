# The text-output planners, without a desktop.
talvex_add_test(talvex_text_plan_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_plan_test.cpp
  LIBS talvex_voice)
