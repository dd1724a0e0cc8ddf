// The text-output planners, applied to a model of the field: what a plan
// would do there, for any run of revisions, without the desktop.
#include "voice/text_plan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "os/codepage.h"

namespace {

using Kind = TextAction::Kind;

// A focused window the planner never looks into.
const os::WindowHandle kFocus = reinterpret_cast<os::WindowHandle>(std::uintptr_t{0x1234});

// The field as the plan leaves it: a Backspace takes one character, a
// character or a paste adds what it types, a failed clipboard ends the plan.
struct Applied {
  std::wstring field;
  bool ok = true;
  bool clipboardUsed = false;
};

Applied Apply(const TextPlan& plan, std::wstring field, bool clipboardFails) {
  Applied applied{std::move(field), plan.result, false};
  std::wstring clipboard;
  for (const TextAction& action : plan.actions) {
    switch (action.kind) {
      case Kind::kBackspace:
        if (!applied.field.empty()) applied.field.pop_back();
        break;
      case Kind::kCharacter:
        applied.field += action.character;
        break;
      case Kind::kFillClipboard:
        applied.clipboardUsed = true;
        if (clipboardFails) {
          applied.ok = false;
          return applied;
        }
        clipboard = action.text;
        break;
      case Kind::kKeyboardPaste:
      case Kind::kTranslationKeyPaste:
      case Kind::kDevicePaste:
        applied.field += clipboard;
        break;
      case Kind::kPause:
      case Kind::kTipStep:
        break;
    }
  }
  return applied;
}

std::wstring VietnameseSpaced(const std::wstring& text) {
  std::wstring spaced;
  for (const wchar_t c : text) {
    spaced += c;
    if (c == L'.' || c == L'?' || c == L'!') spaced += L' ';
  }
  return spaced;
}

// After any run of revisions the field holds what the last one typed, or,
// when a revision could not be typed, what was left after its Backspaces;
// the record handed to the next revision is the field.
TEST(TextPlanTest, FieldFollowsEveryRandomRevisionOnEveryPath) {
  struct Path {
    const char* name;
    const char* typeMode;
    const char* language;
    int languageFamily;
    bool focus;
    bool ownReceiver;
    unsigned seed;
  };
  const Path paths[] = {
      {"characters and keyboard paste", "type1", "ZH_CN", 2, true, false, 7},
      {"Vietnamese", "type1", "VI_VN", 1, true, false, 11},
      {"no focused window", "type1", "EN_US", 2, false, false, 19},
      {"type2, own receiver", "type2", "EN_US", 2, true, true, 13},
      {"type2, pasted by the mouse", "type2", "ZH_CN", 2, true, false, 17},
  };
  const std::wstring alphabet = L"你好世界是的abcxyz \u3002\uFF01\uFF1F\uFF0C.?!àạ";
  const std::wstring loneMarks = L"\u3002\uFF1F";
  for (const Path& path : paths) {
    SCOPED_TRACE(path.name);
    TextOutputSettings settings;
    settings.typeMode = path.typeMode;
    settings.language = path.language;
    settings.languageFamily = path.languageFamily;
    settings.deviceFamily = 2;
    settings.ownReceiver = path.ownReceiver;
    settings.focus = path.focus ? kFocus : nullptr;
    std::mt19937 random(path.seed);
    const auto below = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const bool vietnamese = std::string(path.language) == "VI_VN";
    std::wstring result;
    std::wstring field;
    for (int step = 0; step < 2000; ++step) {
      std::wstring next = result.substr(0, below(result.size() + 1));
      if (below(6) == 0) {
        next += loneMarks[below(loneMarks.size())];
      } else {
        for (std::size_t n = below(5); n > 0; --n) next += alphabet[below(alphabet.size())];
      }
      const bool clipboardFails = below(10) == 0;
      const TextPlan plan = PlanRecognizedText(field, next, static_cast<int>(below(3)), settings);
      const Applied applied = Apply(plan, field, clipboardFails);

      const std::wstring target = vietnamese ? VietnameseSpaced(next) : next;
      std::size_t shared = 0;
      while (shared < field.size() && shared < target.size() && field[shared] == target[shared]) ++shared;
      ASSERT_EQ(applied.field, applied.ok ? target : target.substr(0, shared))
          << "step " << step << ": " << os::EncodeUtf8(next);
      // The character path never touches the user's clipboard.
      const std::wstring typed = target.substr(shared);
      const bool characters = path.focus && std::string(path.typeMode) == "type1" && path.languageFamily == 2 &&
                              typed.find_first_of(L"\u3002\uFF01\uFF1F\uFF0C") == std::wstring::npos;
      if (characters) {
        EXPECT_FALSE(applied.clipboardUsed) << "step " << step;
      }
      field = applied.field;
      result = next;
    }
  }
}

}  // namespace
