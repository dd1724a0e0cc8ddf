// The update and firmware page: the program-update check, the restart, the
// reload and reset of the key configuration, and the two firmware rows.
//
// A firmware row is idle (its button shown) or upgrading (its progress label
// shown). The page only looks for the image file the firmware download left
// in the program folder; the upgrade itself runs on the device link, whose
// progress and end reach the hub.
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "cloud/model_config.h"
#include "config/app_config.h"
#include "device/firmware_download.h"
#include "os/dialogs.h"
#include "os/paths.h"
#include "ui/set_wnd.h"
#include "ui/settings_shell.h"

struct CSetWnd::FirmwareRow {
  FirmwareTarget target;
  const wchar_t* button;
  const wchar_t* status;
  int (CAppConfig::*start)();
};

namespace {

// Entries of the settings store's version prompts: the "current version"
// texts, then their captions, each in the five message languages.
constexpr int kCurrentVersionText = 10;
constexpr int kCurrentVersionCaption = 15;

}  // namespace

bool CSetWnd::RouteUpdatePageClick(const CDuiString& name) {
  static constexpr FirmwareRow kMouseRow{FirmwareTarget::kMouse, L"gj_check_update", L"update_status",
                                         &CAppConfig::StartMouseOta};
  static constexpr FirmwareRow kReceiverRow{FirmwareTarget::kDongle, L"jsq_check_update", L"jsq_update_status",
                                            &CAppConfig::StartReceiverOta};
  if (name == L"soft_check_update") {
    GetSettingsShell().StartUpdateCheck(true);
  } else if (name == L"btn_reboot") {
    GetSettingsShell().RestartProgram();
  } else if (name == L"btn_reloadfun") {
    CModelConfig::Instance()->RefreshFromServer();
  } else if (name == L"reset_key_function") {
    // Set first: a key-row rebuild while the request runs takes the server's assignment.
    CAppConfig::Instance()->m_keyResetRequested = true;
    CModelConfig::Instance()->ResetCustomerKeysAsync();
  } else if (name == L"gj_check_update") {
    StartFirmwareUpgrade(kMouseRow);
  } else if (name == L"jsq_check_update") {
    StartFirmwareUpgrade(kReceiverRow);
  } else {
    return false;
  }
  return true;
}

void CSetWnd::StartFirmwareUpgrade(const FirmwareRow& row) {
  CAppConfig* config = CAppConfig::Instance();
  std::error_code error;
  // Where the upgrade itself reads the image.
  if (std::filesystem::exists(os::ProgramFileForReading(FirmwareImageFile(row.target)), error)) {
    (config->*row.start)();
    SetVisibleOf(row.status, true);
    SetVisibleOf(row.button, false);
    return;
  }
  // No newer image was offered: the firmware counts as current.
  const int slot = GetMessageLanguageSlot(config->GetDisplayLanguage());
  std::map<int, std::wstring> prompts = config->GetVersionPromptTexts();
  os::MessageBoxW(nullptr, prompts[kCurrentVersionText + slot], prompts[kCurrentVersionCaption + slot],
                  os::MB_OKCANCEL | os::MB_ICONEXCLAMATION);
}
