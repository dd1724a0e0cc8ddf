// One way to replace a service of the program: a slot holding the
// implementation in force. Every replaceable service (a platform service
// with its in-process twin and real backend, or a higher subsystem that a
// lower one calls) is reached through one of these, and each exposes the
// same pair of functions:
//
//   IClipboard& GetClipboard();                  // the implementation in force
//   IClipboard* InstallClipboard(IClipboard*);   // returns the one it replaces
//
// Start-up installs an implementation before the threads that use it begin,
// so the slot itself needs no lock; installing nullptr puts the default
// back. The slot never owns what it holds: the installer keeps it alive for
// as long as it is installed.
#pragma once

#include <atomic>

namespace os {

template <class Interface>
class Seam {
 public:
  using Default = Interface& (*)();

  explicit constexpr Seam(Default fallback) : m_default(fallback) {}
  Seam(const Seam&) = delete;
  Seam& operator=(const Seam&) = delete;

  Interface& Get() const {
    Interface* installed = m_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : m_default();
  }

  // Returns what was installed before: nullptr when the default was in force.
  Interface* Install(Interface* implementation) {
    return m_installed.exchange(implementation, std::memory_order_acq_rel);
  }

 private:
  Default m_default;
  std::atomic<Interface*> m_installed{nullptr};
};

}  // namespace os
