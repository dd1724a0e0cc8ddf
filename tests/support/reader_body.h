// A receiver-reader body of the test's own, installed for the life of the
// object; it must outlive the readers started meanwhile (the fixtures wait
// for them to end first).
#pragma once

#include <functional>
#include <utility>

#include "app/connection_state.h"
#include "support/installed.h"

namespace testsupport {

class ReaderBodyTwin final : public IReceiverReaderBody {
 public:
  explicit ReaderBodyTwin(std::function<unsigned(void*)> body) : m_body(std::move(body)) {}
  unsigned Run(void* mainWindow) override { return m_body(mainWindow); }

 private:
  std::function<unsigned(void*)> m_body;
  Installed<IReceiverReaderBody> m_installed{InstallReceiverReaderBody, this};
};

}  // namespace testsupport
