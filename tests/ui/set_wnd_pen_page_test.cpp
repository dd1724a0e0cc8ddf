// The pen page of the presentation pen: filled from [smartpen], and what
// each switch, option, slider and the countdown edit store and ask of the
// window manager.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/text_helpers.h"
#include "os/window_system.h"
#include "settings_fixture.h"
#include "support/installed.h"
#include "ui/set_controls.h"
#include "ui/settings_shell.h"
#include "uilib/container_ui.h"
#include "uilib/label_ui.h"
#include "uilib/slider_ui.h"

namespace {

using Calls = std::vector<std::string>;

constexpr const wchar_t* kSliderPanels[] = {
    L"light_slider_panel",      L"tuchu_slider_panel",      L"shuma_color_slider_panel", L"shuma_slider_panel",
    L"fangdajing_slider_panel", L"huabi_color_slider_panel", L"huabi_slider_panel"};

class PenPageTest : public uitest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    CAppConfig* config = CAppConfig::Instance();
    config->SetMouseType("202");
    config->SetTuchu(true);
    config->SetShuma(true);
    config->SetFangdajing(true);
    config->SetHuabi(true);
    config->SetMic(false);
    config->SetDaojishi(false);
    config->SetPenTime(15);
    config->SetMarkMode("tuchu");
  }

  // A new window, filled from the settings as they are now.
  void Open() {
    if (settings_ != nullptr) os::DestroyWindow(settings_->GetHWND());
    settings_ = CreateSettings();
    ASSERT_NE(settings_, nullptr);
    shell_.calls.clear();
  }

  CControlUI* Find(const wchar_t* name) { return settings_->GetPaintManager().FindControl(name); }
  COptionUI* Option(const wchar_t* name) {
    CControlUI* control = Find(name);
    return control != nullptr ? static_cast<COptionUI*>(control->GetInterface(L"Option")) : nullptr;
  }
  // As the user's click or a notifying select does.
  void Select(const wchar_t* name, bool on) { Option(name)->Selected(on, true); }
  // As a drag that ends at value does.
  void Slide(const wchar_t* name, int value) {
    auto* slider = static_cast<CSliderUI*>(Find(name)->GetInterface(L"Slider"));
    slider->SetValue(value);
    slider->SendNotify(DUI_MSGTYPE_VALUECHANGED);
  }
  void Type(const wchar_t* name, const std::wstring& text) {
    CControlUI* edit = Find(name);
    for (const wchar_t ch : text) {
      TEventUI event;
      event.Type = UIEVENT_CHAR;
      event.pSender = edit;
      event.chKey = ch;
      edit->Event(event);
    }
  }

  CControlUI* CurrentPage(const wchar_t* tabLayout) {
    auto* tabs = static_cast<CTabLayoutUI*>(Find(tabLayout)->GetInterface(L"TabLayout"));
    return tabs->GetCurSel() >= 0 ? tabs->GetItemAt(tabs->GetCurSel()) : nullptr;
  }
  std::vector<std::wstring> VisibleSliderPanels() {
    std::vector<std::wstring> shown;
    for (const wchar_t* panel : kSliderPanels) {
      if (Find(panel)->IsOwnVisible()) shown.push_back(panel);
    }
    return shown;
  }
  COptionUI* PenTab() {
    for (CControlUI* option : *settings_->GetPaintManager().GetOptionGroup(L"main_group")) {
      if (option->GetUserData() == L"tab_pen") return static_cast<COptionUI*>(option->GetInterface(L"Option"));
    }
    return nullptr;
  }

  uitest::RecordingSettingsShell shell_;
  testsupport::Installed<ISettingsShell> installedShell_{InstallSettingsShell, &shell_};
  CSetWnd* settings_ = nullptr;
};

TEST_F(PenPageTest, OnlyThePenShowsThePenPage) {
  for (const char* type : {"202", "20", "2020", ""}) {
    SCOPED_TRACE(type);
    const bool pen = std::string(type) == "202";
    CAppConfig::Instance()->SetMouseType(type);
    Open();
    EXPECT_EQ(CurrentPage(L"main_tablayout"), Find(pen ? L"tab_pen" : L"tab_jichu"));
    EXPECT_EQ(Find(L"tab_pen")->IsOwnVisible(), pen);
    ASSERT_NE(PenTab(), nullptr);
    EXPECT_EQ(PenTab()->IsOwnVisible(), pen);
    EXPECT_EQ(PenTab()->IsSelected(), pen);
  }
}

TEST_F(PenPageTest, TheStoredTimeSelectsItsCountdownOption) {
  struct Case {
    int minutes;
    const wchar_t* option;
    const wchar_t* edit;
    bool editEnabled;
  };
  const Case cases[] = {
      {15, L"option_shijian40", L"", false},  {30, L"option_shijian60", L"", false},
      {60, L"option_shijian120", L"", false}, {0, L"option_shijian40", L"", false},
      {-4, L"option_shijian40", L"", false},  {45, L"option_shijian0", L"45", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    CAppConfig::Instance()->SetPenTime(c.minutes);
    Open();
    for (const wchar_t* name : {L"option_shijian40", L"option_shijian60", L"option_shijian120", L"option_shijian0"}) {
      EXPECT_EQ(Option(name)->IsSelected(), std::wstring(name) == c.option) << WideToAnsi(name);
    }
    EXPECT_EQ(Find(L"edit_shijian")->GetText(), c.edit);
    EXPECT_EQ(Find(L"edit_shijian")->IsEnabled(), c.editEnabled);
    // Filling stores nothing and starts no countdown.
    EXPECT_EQ(CAppConfig::Instance()->GetPenTime(), c.minutes);
    EXPECT_EQ(shell_.calls, Calls{});
  }
}

TEST_F(PenPageTest, TheSwitchesAndTheToolBeingSetUpFollowTheSettings) {
  CAppConfig* config = CAppConfig::Instance();
  config->SetShuma(false);
  config->SetHuabi(false);
  config->SetMic(true);
  config->SetDaojishi(true);
  config->SetMarkSizeTuchu(120);
  config->SetMarkLight(40);
  config->SetMarkColorHuabi(3);
  struct Case {
    const char* markMode;
    std::vector<std::wstring> panels;
    const wchar_t* page;  // null: stays where the layout has it
  };
  const Case cases[] = {
      {"tuchu", {L"light_slider_panel", L"tuchu_slider_panel"}, L"mark_tuchu_panel"},
      {"shuma", {L"shuma_color_slider_panel", L"shuma_slider_panel"}, L"mark_shuma_panel"},
      {"fangdajing", {L"fangdajing_slider_panel"}, L"mark_fangdajing_panel"},
      {"huabi", {L"huabi_color_slider_panel", L"huabi_slider_panel"}, L"mark_huabi_panel"},
      {"laser", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.markMode);
    config->SetMarkMode(c.markMode);
    Open();
    EXPECT_EQ(VisibleSliderPanels(), c.panels);
    if (c.page != nullptr) {
      EXPECT_EQ(CurrentPage(L"mark_tablayout"), Find(c.page));
    }
    for (const wchar_t* tool : {L"tuchu", L"shuma", L"fangdajing", L"huabi"}) {
      const std::wstring radio = std::wstring(L"radio_") + tool;
      EXPECT_EQ(Option(radio.c_str())->IsSelected(), AnsiToWide(c.markMode) == tool) << WideToAnsi(radio);
    }
  }

  struct SwitchCase {
    const wchar_t* name;
    bool on;
    const wchar_t* radio;  // enabled exactly when the tool is on
  };
  const SwitchCase switches[] = {
      {L"option_tuchu", true, L"radio_tuchu"},
      {L"option_shuma", false, L"radio_shuma"},
      {L"option_fangdajing", true, L"radio_fangdajing"},
      {L"option_huabi", false, L"radio_huabi"},
      {L"option_maikefeng", true, nullptr},
      {L"option_daojishi", true, nullptr},
  };
  for (const SwitchCase& s : switches) {
    SCOPED_TRACE(WideToAnsi(s.name));
    COptionUI* option = Option(s.name);
    EXPECT_EQ(option->IsSelected(), s.on);
    EXPECT_EQ(option->GetText(), s.on ? L"开" : L"关");
    EXPECT_EQ(option->GetTextPadding(), s.on ? CDuiRect(20, 0, 0, 0) : CDuiRect(0, 0, 20, 0));
    if (s.radio != nullptr) {
      EXPECT_EQ(Find(s.radio)->IsEnabled(), s.on);
    }
  }
  EXPECT_TRUE(Find(L"daojishi_panel")->IsEnabled());
  EXPECT_EQ(static_cast<CSliderUI*>(Find(L"tuchu_slider")->GetInterface(L"Slider"))->GetValue(), 120);
  EXPECT_EQ(static_cast<CSliderUI*>(Find(L"light_slider")->GetInterface(L"Slider"))->GetValue(), 40);
  EXPECT_EQ(Find(L"mark_huabi")->GetBkColor(), static_cast<DWORD>(GetPenColor(3)));
}

TEST_F(PenPageTest, TurningAToolOffDisablesItsRadioAndResetsThePresentationModes) {
  Open();
  Select(L"option_fangdajing", false);
  EXPECT_FALSE(CAppConfig::Instance()->GetFangdajing());
  EXPECT_FALSE(Find(L"radio_fangdajing")->IsEnabled());
  EXPECT_EQ(Option(L"option_fangdajing")->GetText(), L"关");
  EXPECT_EQ(shell_.calls, Calls{"ResetPresentationModes"});

  Select(L"option_fangdajing", true);
  EXPECT_TRUE(CAppConfig::Instance()->GetFangdajing());
  EXPECT_TRUE(Find(L"radio_fangdajing")->IsEnabled());
  EXPECT_EQ(Option(L"option_fangdajing")->GetText(), L"开");
  EXPECT_EQ(shell_.calls, (Calls{"ResetPresentationModes", "ResetPresentationModes"}));
}

TEST_F(PenPageTest, ChoosingAToolToSetUpShowsItsPanelsAndStoresIt) {
  Open();
  Select(L"radio_huabi", true);
  EXPECT_EQ(CAppConfig::Instance()->GetMarkMode(), "huabi");
  EXPECT_EQ(VisibleSliderPanels(), (std::vector<std::wstring>{L"huabi_color_slider_panel", L"huabi_slider_panel"}));
  EXPECT_EQ(CurrentPage(L"mark_tablayout"), Find(L"mark_huabi_panel"));
  EXPECT_FALSE(Option(L"radio_tuchu")->IsSelected());
  EXPECT_EQ(shell_.calls, Calls{});
}

TEST_F(PenPageTest, TheCountdownSwitchStartsTheChosenTimeAndStopsWhenOff) {
  struct Case {
    const wchar_t* chosen;  // null: none chosen
    int minutes;            // stored once on
    Calls calls;
  };
  const Case cases[] = {
      {L"option_shijian40", 15, {"RestartPenCountdown"}},
      {L"option_shijian60", 30, {"RestartPenCountdown"}},
      {L"option_shijian120", 60, {"RestartPenCountdown"}},
      {L"option_shijian0", 0, {"StopPenCountdown"}},
      {nullptr, 7, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen != nullptr ? WideToAnsi(c.chosen) : "none");
    Open();
    for (const wchar_t* name : {L"option_shijian40", L"option_shijian60", L"option_shijian120", L"option_shijian0"}) {
      Option(name)->Selected(c.chosen != nullptr && std::wstring(name) == c.chosen, false);
    }
    CAppConfig::Instance()->SetPenTime(7);

    Select(L"option_daojishi", true);
    EXPECT_TRUE(CAppConfig::Instance()->GetDaojishi());
    EXPECT_TRUE(Find(L"daojishi_panel")->IsEnabled());
    EXPECT_EQ(CAppConfig::Instance()->GetPenTime(), c.minutes);
    EXPECT_EQ(shell_.calls, c.calls);

    shell_.calls.clear();
    Select(L"option_daojishi", false);
    EXPECT_FALSE(CAppConfig::Instance()->GetDaojishi());
    EXPECT_FALSE(Find(L"daojishi_panel")->IsEnabled());
    EXPECT_EQ(CAppConfig::Instance()->GetPenTime(), c.minutes);
    EXPECT_EQ(shell_.calls, Calls{"StopPenCountdown"});
  }
}

TEST_F(PenPageTest, ACountdownOptionStoresItsMinutesAndOnlyTheOwnTimeOpensTheEdit) {
  CAppConfig::Instance()->SetDaojishi(true);
  Open();
  Select(L"option_shijian0", true);
  EXPECT_TRUE(Find(L"edit_shijian")->IsEnabled());
  EXPECT_EQ(shell_.calls, Calls{});  // its time comes from the edit
  Type(L"edit_shijian", L"25");
  EXPECT_EQ(CAppConfig::Instance()->GetPenTime(), 25);

  shell_.calls.clear();
  Select(L"option_shijian120", true);
  EXPECT_EQ(CAppConfig::Instance()->GetPenTime(), 60);
  EXPECT_EQ(shell_.calls, Calls{"RestartPenCountdown"});
  EXPECT_FALSE(Find(L"edit_shijian")->IsEnabled());
  EXPECT_EQ(Find(L"edit_shijian")->GetText(), L"");
}

TEST_F(PenPageTest, TheOwnTimeIsTheNumberTheEditStartsWith) {
  struct Case {
    const wchar_t* typed;
    int minutes;
    int restarts;  // one per keystroke that left a number of 0 or more
  };
  const Case cases[] = {
      {L"abc", 0, 3},  // no number: 0, and the countdown then does not run
      {L"45", 45, 2},
      {L"12x", 12, 3},
      {L"-5", 0, 1},   // "-" reads as 0; -5 is refused and 0 stays
      {L"123456", 1234, 4},  // the edit holds four characters
  };
  CAppConfig::Instance()->SetDaojishi(true);
  Open();
  Select(L"option_shijian0", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAnsi(c.typed));
    Find(L"edit_shijian")->SetText(L"");
    CAppConfig::Instance()->SetPenTime(99);
    shell_.calls.clear();
    Type(L"edit_shijian", c.typed);
    EXPECT_EQ(CAppConfig::Instance()->GetPenTime(), c.minutes);
    EXPECT_EQ(shell_.calls, Calls(static_cast<std::size_t>(c.restarts), "RestartPenCountdown"));
  }
}

TEST_F(PenPageTest, SlidersStoreTheirValueAndShapeThePreview) {
  struct Case {
    const wchar_t* slider;
    int value;
    int (CAppConfig::*stored)();
    const wchar_t* preview;
    int width;   // -1: not checked
    int height;  // -1: not checked
    int round;   // -1: not checked
  };
  const Case cases[] = {
      {L"tuchu_slider", 100, &CAppConfig::GetMarkSizeTuchu, L"mark_tuchu", 33, 33, 33},
      {L"tuchu_slider", 31, &CAppConfig::GetMarkSizeTuchu, L"mark_tuchu", 10, 10, 10},
      {L"shuma_slider", 20, &CAppConfig::GetMarkSizeShuma, L"mark_shuma", 20, 20, 20},
      {L"fangdajing_slider", 151, &CAppConfig::GetMarkSizeFangdajing, L"mark_fangdajing", 50, 50, 50},
      {L"huabi_slider", 6, &CAppConfig::GetMarkSizeHuabi, L"mark_huabi", -1, 6, -1},
  };
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToAnsi(c.slider) + " " + std::to_string(c.value));
    Slide(c.slider, c.value);
    EXPECT_EQ((CAppConfig::Instance()->*c.stored)(), c.value);
    CControlUI* preview = Find(c.preview);
    if (c.width >= 0) {
      EXPECT_EQ(preview->GetFixedWidth(), c.width);
    }
    if (c.height >= 0) {
      EXPECT_EQ(preview->GetFixedHeight(), c.height);
    }
    if (c.round >= 0) {
      EXPECT_EQ(preview->GetBorderRound(), CDuiSize(c.round, c.round));
    }
  }
  // The spotlight's window of its picture sits 70 above the centre.
  EXPECT_EQ(dynamic_cast<CImageMaskUI*>(Find(L"mark_tuchu"))->offset, CDuiSize(0, 70));

  for (const int light : {255, 0, 100}) {
    SCOPED_TRACE(light);
    Slide(L"light_slider", light);
    EXPECT_EQ(CAppConfig::Instance()->GetMarkLight(), light);
    EXPECT_EQ(Find(L"mark_tuchu_panel")->GetBkColor(), static_cast<DWORD>(255 - light) << 24);
  }
  EXPECT_EQ(Find(L"mark_tuchu_panel")->GetBkColor(), 0x9B000000u);

  Slide(L"huabi_color_slider", 3);
  EXPECT_EQ(CAppConfig::Instance()->GetMarkColorHuabi(), GetPenColor(3));
  EXPECT_EQ(Find(L"mark_huabi")->GetBkColor(), static_cast<DWORD>(GetPenColor(3)));
  Slide(L"shuma_color_slider", 7);
  EXPECT_EQ(CAppConfig::Instance()->GetMarkColorShuma(), GetPenColor(7));
  EXPECT_EQ(Find(L"mark_shuma")->GetBkColor(), static_cast<DWORD>(GetPenColor(7)));
  EXPECT_EQ(Find(L"mark_shuma")->GetBorderColor(), static_cast<DWORD>(GetPenColor(7)));
  EXPECT_EQ(shell_.calls, Calls{});
}

TEST_F(PenPageTest, ThePenRouterTakesOnlyItsOwnNames) {
  Open();
  struct Case {
    const wchar_t* name;
    bool routed;
  };
  const Case cases[] = {
      {L"radio_shuma", true},       {L"option_huabi", true},      {L"option_maikefeng", true},
      {L"option_daojishi", true},   {L"option_shijian5", true},   {L"my_option_shijian", true},
      {L"radio_laser", false},      {L"option_tuchu2", false},    {L"option_shijia", false},
      {L"option_love_color1", false}, {L"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings_->RoutePenOption(c.name, true), c.routed) << WideToAnsi(c.name);
  }
}

}  // namespace
