# The running program with a simulated receiver attached: idle CPU time per
# second, resident memory, and key-press-to-action latency (p50, p99).
add_executable(talvex_program_bench
  ${CMAKE_CURRENT_LIST_DIR}/program_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/simulated_devices.cpp
)
target_link_libraries(talvex_program_bench PRIVATE talvex_app talvex_test_support)
target_compile_definitions(talvex_program_bench PRIVATE
  TALVEX_SKIN_ZIP="${TALVEX_SKIN_ZIP}" TALVEX_DEFAULT_KEY_DIR="${PROJECT_SOURCE_DIR}/data/Mouse")
add_dependencies(talvex_program_bench talvex_skin)
