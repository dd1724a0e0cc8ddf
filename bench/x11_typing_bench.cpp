// The time from a final speech result to its text in the field of the
// focused application, on the in-process desktop and on an X11 desktop
// (XTest into the X11 test client), in one run: the revision of "word" to
// "world " (one Backspace, three characters) as the text output plans it,
// with its own pauses, 100 times on each. The difference is what the X11
// path adds.
//
//   talvex_x11_typing_bench --x11=DISPLAY [--utterances=N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "os/input.h"
#include "os/input_synthesis.h"
#include "os/window_server.h"
#include "os/x11_input_synthesis.h"
#include "os/x11_window_server.h"
#include "percentiles.h"
#include "support/foreign_app.h"
#include "support/installed.h"
#include "support/x11_test_client.h"
#include "voice/text_plan.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::wstring kTyped = L"word";
const std::wstring kFinal = L"world ";

// Plans and types the revision into focus and waits for the field to hold
// it; the milliseconds it took, or a negative value when it never did.
double Utterance(os::WindowHandle focus, const std::function<std::wstring()>& text) {
  TextOutputSettings settings;
  settings.typeMode = "type1";
  settings.language = "EN_US";
  settings.focus = focus;
  const Clock::time_point start = Clock::now();
  const TextPlan plan = PlanRecognizedText(kTyped, kFinal, 0, settings);
  ExecuteTextPlan(plan, kTyped, [] {});
  const Clock::time_point deadline = start + std::chrono::seconds(5);
  while (text() != kFinal) {
    if (Clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool Measure(int utterances, os::WindowHandle focus, const std::function<std::wstring()>& text,
             const std::function<void(const std::wstring&)>& setText, const char* desktop) {
  std::vector<double> times;
  for (int i = 0; i < utterances; ++i) {
    setText(kTyped);
    const double ms = Utterance(focus, text);
    if (ms < 0) {
      std::fprintf(stderr, "talvex_x11_typing_bench: utterance %d never reached the field on %s\n", i + 1, desktop);
      return false;
    }
    times.push_back(ms);
  }
  std::printf("  %s, %d utterances:\n", desktop, utterances);
  PrintPercentiles(times);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int utterances = 100;
  std::string display;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--utterances=", 0) == 0) {
      utterances = std::max(1, std::atoi(arg.c_str() + 13));
    } else if (arg.rfind("--x11=", 0) == 0) {
      display = arg.substr(6);
    } else {
      std::fprintf(stderr, "talvex_x11_typing_bench: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  if (display.empty()) {
    std::fprintf(stderr, "talvex_x11_typing_bench: name an X11 display (an Xvfb) with --x11=:N\n");
    return 2;
  }
  std::printf("talvex typing of a final result: \"word\" revised to \"world \" (1 Backspace, 3 characters)\n");
  {
    testsupport::ForeignTextField field(testsupport::ForeignTextField::Threading::OwnThread, L"Notes");
    field.Activate();
    if (!Measure(utterances, field.Window(), [&] { return field.Text(); },
                 [&](const std::wstring& text) { field.SetText(text); }, "the in-process desktop"))
      return 1;
  }
  auto synthesizer = os::X11InputSynthesizer::Connect(display.c_str());
  auto windows = os::X11WindowServer::Connect(display.c_str());
  if (!synthesizer || !windows) {
    std::fprintf(stderr, "talvex_x11_typing_bench: no X11 display with XTest at %s\n", display.c_str());
    return 1;
  }
  testsupport::Installed<os::IInputSynthesizer> typing(os::InstallInputSynthesizer, synthesizer.get());
  testsupport::Installed<os::IWindowServer> desktop(os::InstallWindowServer, windows.get());
  testsupport::X11TestClient client(display.c_str(), "Notes");
  client.Focus();
  os::GUIThreadInfo info;
  os::GetGUIThreadInfo(std::thread::id(), info);
  const std::string name = "the X11 desktop " + display + " (XTest into an Xlib client)";
  return Measure(utterances, info.hwndFocus, [&] { return client.Text(); },
                 [&](const std::wstring& text) { client.SetText(text); }, name.c_str())
             ? 0
             : 1;
}
