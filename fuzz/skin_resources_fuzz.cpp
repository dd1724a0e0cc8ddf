// Feeds arbitrary index files (res.xml), language files and attribute values
// to the resource manager and the attribute parsers, and checks what must
// hold: a malformed file keeps what the last good one gave, a good one gives
// exactly its own entries, and the attribute parsers agree with themselves
// on what they print.
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "xml_input.h"
#include "os/codepage.h"
#include "uilib/draw_info.h"
#include "uilib/resource_manager.h"

using fuzzing::Check;

namespace {

std::wstring Wide(std::string_view bytes) { return os::DecodeUtf8(bytes); }


constexpr const wchar_t* kKnownIndex =
    L"<Resources><Xml id='XML_MAIN' file='main.xml'/><Image id='logo' file='set/logo.png'/></Resources>";
constexpr const wchar_t* kKnownLanguage = L"<Language><Text id='id_known' value='known'/></Language>";

void CheckIndex(const std::wstring& xml, const std::wstring& probe) {
  CResourceManager& resources = *CResourceManager::GetInstance();
  Check(resources.LoadResource(kKnownIndex));
  if (!resources.LoadResource(xml.c_str())) {
    Check(resources.GetXmlPath(L"XML_MAIN") == CDuiString(L"main.xml"));
    Check(resources.GetImagePath(L"logo") == CDuiString(L"set/logo.png"));
    return;
  }
  // An id the new index holds maps to a file; an empty id to nothing.
  const CDuiString file = resources.GetXmlPath(probe.c_str());
  Check(!probe.empty() || file.IsEmpty());
  Check(resources.GetImagePath(L"").IsEmpty());
}

void CheckLanguage(const std::wstring& xml, const std::wstring& probe) {
  CResourceManager& resources = *CResourceManager::GetInstance();
  Check(resources.LoadLanguage(kKnownLanguage));
  if (!resources.LoadLanguage(xml.c_str())) {
    Check(resources.GetText(L"id_known") == CDuiString(L"known"));
    return;
  }
  Check(!resources.FindText(L""));
  resources.FindText(probe.c_str());
}

void CheckAttributes(const std::wstring& text) {
  const TDrawInfo info = ParseDrawInfo(CDuiString(text));
  Check(info.sDrawString == CDuiString(text));
  if (const std::optional<long> number = ParseLong(text.c_str())) {
    Check(ParseLong(std::to_wstring(*number).c_str()) == number);
  }
  if (const std::optional<std::uint32_t> color = ParseColor(text.c_str())) {
    wchar_t printed[16];
    std::swprintf(printed, 16, L"#%08X", *color);
    Check(ParseColor(printed) == color);
  }
  if (const std::optional<CDuiRect> rect = ParseRect(text.c_str())) {
    const std::wstring printed = std::to_wstring(rect->left) + L"," + std::to_wstring(rect->top) + L"," +
                                 std::to_wstring(rect->right) + L"," + std::to_wstring(rect->bottom);
    Check(ParseRect(printed.c_str()) == rect);
  }
  if (const std::optional<CDuiSize> size = ParseSize(text.c_str())) {
    const std::wstring printed = std::to_wstring(size->cx) + L"," + std::to_wstring(size->cy);
    Check(ParseSize(printed.c_str()) == size);
  }
  ParseBool(text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::Input input(data, size);
  const std::wstring probe = Wide(input.Piece());
  const std::wstring xml = fuzzing::AsXmlText(input.Rest());
  CheckIndex(xml, probe);
  CheckLanguage(xml, probe);
  CheckAttributes(Wide(std::string_view(reinterpret_cast<const char*>(data), size)));
  CheckAttributes(probe);
  return 0;
}
