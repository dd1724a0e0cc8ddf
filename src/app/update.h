// The program's self-update: on the user's request a worker fetches the
// download site's version file, compares it with the program's version and,
// when the site has a newer one, downloads the installer and its detached
// signature, verifies the signature with the publisher's key, asks the user
// and starts the verified installer, then ends the program.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "os/seam.h"

// Checks for a newer version on a worker thread and returns at once; manual
// is true when the user asked for the check. A request while a check runs
// does nothing.
void StartUpdateCheck(bool manual);

// What StartUpdateCheck runs: the server's check by default.
class IUpdateChecker {
 public:
  virtual ~IUpdateChecker() = default;
  virtual void Start(bool manual) = 0;
};

IUpdateChecker& GetUpdateChecker();
IUpdateChecker* InstallUpdateChecker(IUpdateChecker* checker);

// ---- the version rule ---------------------------------------------------------

// The first line of the version file as a text-mode read of at most 9
// characters takes it: CR LF reads as LF, and the LF stays when the line
// ends within the 9 characters.
std::string VersionFileFirstLine(const std::string& fileBytes);
// The main version: the decimal number at the start of the text (spaces
// skipped), read the same in every locale; 0 when there is none.
double MainVersionOf(const std::wstring& text);
// The patch: the number of the 2 characters from index 4 of a 6-character
// text, of the character at index 4 of a 5-character one, else 0.
int PatchVersionOf(const std::wstring& text);
// True when the remote text names a newer version than the own one.
bool IsNewerVersion(const std::wstring& remote, const std::wstring& own);

// The texts of the display language: the "new version" prompt, the "latest
// version" message and the caption.
struct VersionPromptTexts {
  std::wstring newVersion;
  std::wstring latestVersion;
  std::wstring caption;
};
VersionPromptTexts VersionPromptTextsFor(const std::wstring& displayLanguage,
                                         const std::map<int, std::wstring>& table);

// ---- the check ---------------------------------------------------------------

// The check behind StartUpdateCheck; endProgram ends the program after the
// installer started (the normal shut-down, releasing the single-instance
// lock first, unless a test gives another).
class ServerUpdateChecker final : public IUpdateChecker {
 public:
  explicit ServerUpdateChecker(std::function<void()> endProgram);
  void Start(bool manual) override;

  // The worker's body: 0, or -1 when the version file could not be had.
  int UpdateCheckThread();
  // Checks running now (tests wait for 0).
  int Running() const { return running_.load(); }

 private:
  std::function<void()> endProgram_;
  std::atomic<bool> busy_{false};
  std::atomic<int> running_{0};
};
