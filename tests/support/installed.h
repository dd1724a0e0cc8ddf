// Installs a test twin into one of the program's seams for the life of a
// scope and puts back what was there before.
//
//   RecordingClipboard clipboard;
//   testsupport::Installed guard(os::InstallClipboard, &clipboard);
#pragma once

namespace testsupport {

template <class Interface>
class [[nodiscard]] Installed {
 public:
  using Installer = Interface* (*)(Interface*);

  Installed(Installer install, Interface* implementation)
      : m_install(install), m_previous(install(implementation)) {}
  ~Installed() { m_install(m_previous); }
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  Installer m_install;
  Interface* m_previous;
};

}  // namespace testsupport
