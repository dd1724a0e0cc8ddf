#!/usr/bin/env bash
# Checks the layer order of src/, then builds and runs every test: the normal build, the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer), the window-system and
# voice tests under ThreadSanitizer, a clang build of the libraries that checks
# the lock annotations, and a short run of each fuzz target. Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# A few timing-sensitive cases (typing paced in real time, hooks and frames
# on a loaded machine) can miss their deadline when every core is busy; a
# case that fails is run once more, and fails the run only if it
# fails again.
retry=(--repeat until-pass:2)
fuzz_seconds=${TALVEX_FUZZ_SECONDS:-10}
# CI sets this: each build tree goes once its stage has passed, so the run
# never holds all five at once on a shared disk.
remove_builds=${TALVEX_REMOVE_BUILDS:-0}
done_with() {
  if [ "$remove_builds" = 1 ]; then rm -rf "$1"; fi
}

# The X11 backends' tests run against an Xvfb of their own, on a display
# number the server picks free; without Xvfb they skip.
xvfb_pid=""
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}
trap stop_xvfb EXIT
if command -v Xvfb >/dev/null 2>&1; then
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  if [ -s "$display_file" ]; then
    export TALVEX_TEST_DISPLAY=":$(head -n 1 "$display_file")"
    echo "== Xvfb for the X11 tests on $TALVEX_TEST_DISPLAY"
  else
    echo "== Xvfb did not start: the X11 tests skip"
  fi
  rm -f "$display_file"
else
  echo "== Xvfb is not installed (Debian package xvfb): the X11 tests skip"
fi

echo "== layer order of src/"
python3 scripts/check_layers.py

echo "== build and test"
bash scripts/build.sh build
ctest --test-dir build --output-on-failure --parallel "$jobs" "${retry[@]}"
done_with build

echo "== sanitizer build and test"
bash scripts/build.sh build-asan -DTALVEX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp ctest --test-dir build-asan --output-on-failure --parallel "$jobs" "${retry[@]}"
done_with build-asan

echo "== thread sanitizer: the window system and the voice flow"
tsan_tests=(talvex_window_tests talvex_device_audio_tests talvex_speech_service_tests talvex_voice_tips_tests
  talvex_text_output_tests talvex_main_wnd_voice_tests talvex_voice_road_tests talvex_xf_engine_tests
  talvex_streaming_merge_tests talvex_dictation_road_tests talvex_audio_capture_tests talvex_ws_engine_tests
  talvex_msc_recognizer_tests talvex_translate_tests talvex_scr_trans_wnd_tests talvex_voice_command_road_tests
  talvex_cloud_partner_tests talvex_chat_tests talvex_x11_tests talvex_uilib_x11_tests talvex_chromium_engine_tests
  talvex_chromium_chat_tests talvex_chromium_x11_tests talvex_chromium_x11_chat_tests
  talvex_audio_output_tests talvex_sni_tray_tests talvex_tray_menu_export_tests talvex_ui_tests)
cmake -S . -B build-tsan -G Ninja -DTALVEX_TSAN=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan --parallel "$jobs" --target "${tsan_tests[@]}"
tsan_labels=$(IFS='|'; echo "${tsan_tests[*]}")
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp \
  ctest --test-dir build-tsan --output-on-failure --parallel "$jobs" "${retry[@]}" -L "^(${tsan_labels})\$"
done_with build-tsan

echo "== lock annotations: the libraries under clang's thread-safety analysis"
CC=clang CXX=clang++ cmake -S . -B build-thread-safety -G Ninja -DTALVEX_THREAD_SAFETY=ON -DTALVEX_TESTS=OFF >/dev/null
cmake --build build-thread-safety --parallel "$jobs"
done_with build-thread-safety

echo "== fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DTALVEX_FUZZ=ON -DTALVEX_TESTS=OFF
for fuzzer in build-fuzz/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  corpus=$(mktemp -d)
  # The hand-made seeds are copied, so the run never adds to the checkout.
  seeds=fuzz/corpus/$(basename "$fuzzer" | sed 's/^fuzz_//')
  if [ -d "$seeds" ]; then cp "$seeds"/* "$corpus"/; fi
  # A finding prints the sanitizer's report and the input, so CI's log shows it.
  log=$(mktemp)
  if ! "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -print_final_stats=0 \
      -artifact_prefix="$corpus/" "$corpus" >"$log" 2>&1; then
    echo "== $(basename "$fuzzer") found an input that fails:"
    grep -v '^INFO:\|^#[0-9]' "$log" | tail -n 60
    for input in "$corpus"/crash-* "$corpus"/leak-* "$corpus"/timeout-* "$corpus"/oom-*; do
      [ -f "$input" ] && { echo "-- $(basename "$input"), base64:"; base64 -w 0 "$input"; echo; }
    done
    rm -rf "$corpus" "$log"
    exit 1
  fi
  tail -n 2 "$log"
  rm -rf "$corpus" "$log"
done
done_with build-fuzz
echo "== all tests passed"
