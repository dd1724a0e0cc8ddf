// The program against a simulated voice mouse: a family-2 receiver with its
// mouse is "plugged in" (the presence scan and the HID transport both see
// it), the program runs as usual, and a status line shows what the program
// has learned of the device. Ctrl+C stops it through the normal shut-down.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/program.h"
#include "config/app_config.h"
#include "config/text_helpers.h"
#include "support/simulated_devices.h"

namespace {

void PrintStatusEvery(std::chrono::seconds period, const testsupport::SimulatedDevice& receiver) {
  std::thread([period, &receiver] {
    for (;;) {
      std::this_thread::sleep_for(period);
      CAppConfig* config = CAppConfig::Instance();
      std::printf("talvex: device family %d, connected %d, serial \"%s\", mouse type \"%s\", heartbeats %d\n",
                  config->m_deviceFamily.load(), config->m_deviceConnected.load() ? 1 : 0,
                  WideStringToUtf8(config->GetSn()).c_str(), config->GetMouseType().c_str(),
                  receiver.HeartbeatCount());
      std::fflush(stdout);
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  ShutDownOnEndingSignals();

  // Lives until the process ends; the presence scan and the HID transport
  // both see what is plugged into it.
  static testsupport::SimulatedHidBus bus;
  testsupport::SimulatedDevice& receiver = bus.AddFamily2Receiver();

  std::puts("talvex: running against a simulated receiver 3151:50AB; Ctrl+C stops it");
  std::fflush(stdout);
  PrintStatusEvery(std::chrono::seconds(3), receiver);
  return wWinMain(argc, argv);
}
