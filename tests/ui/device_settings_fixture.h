// The settings window over a known device: serial "SN77", product "50", an
// English UI, the device found by the USB scan and the fake maker's API as
// the host the key configuration talks to.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/app_config.h"
#include "settings_fixture.h"
#include "support/fake_maker_api.h"
#include "uilib/container_ui.h"

namespace uitest {

// A model-info document with one key ("voice_key") and one press kind; extra
// goes into "data" before the keys.
inline std::string OneKeyProduct(const std::string& extra = "") {
  return R"({"status":0,"data":{"id":9,"name":"p",)" + extra +
         R"("keyInfos":[{"key":"voice_key","name":"Voice","childs":[{"operation":"sk","name":"Short","childs":[)"
         R"({"cmd":"Action_VI","name":"Voice input","first":1,"opId":5,"cmdId":6,"keyId":7}]}]}]}})";
}

class DeviceSettingsTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    ASSERT_TRUE(api_.Start());
    CAppConfig* config = CAppConfig::Instance();
    config->SetApiTestHost(api_.Host());
    config->SetSn(L"SN77");
    config->SetMouseType("50");
    config->SetDisplayLanguage("EN_US");
    config->m_deviceConnected = true;
    config->m_modelIndex = -1;
    std::filesystem::create_directories(folders_.program() / "Mouse");
  }

  template <typename Window = CSetWnd>
  Window* CreateDeviceSettings() {
    Window* window = CreateSettings<Window>();
    window_ = window;
    return window;
  }

  CControlUI* Find(const wchar_t* name) { return window_->GetPaintManager().FindControl(name); }
  std::wstring Text(const wchar_t* name) { return Find(name)->GetText().str(); }
  std::wstring Image(const wchar_t* name) { return Find(name)->GetBkImage().str(); }
  CTabLayoutUI* Pages() { return static_cast<CTabLayoutUI*>(Find(L"main_tablayout")->GetInterface(L"TabLayout")); }
  // Controls of a page that is not shown count as hidden.
  void ShowPage(const wchar_t* page) { Pages()->SelectItem(Find(page)); }
  int PanelItems() { return static_cast<CContainerUI*>(Find(L"mouse_panel")->GetInterface(L"Container"))->GetCount(); }

  testsupport::FakeMakerApi api_;
  MainWindowRecorder main_;

 private:
  CSetWnd* window_ = nullptr;
};

}  // namespace uitest
