#include "support/fake_chat_page.h"

#include <duktape.h>

#include <cstdint>

namespace testsupport {

const char* const kFakeChatPageScript =
    "function externalFunc(kind, text) { report('externalFunc', kind, text); }\n"
    "function handlInputValue(text, n) { report('handlInputValue', text, n); }\n"
    "function clearBox() { report('clearBox'); }\n";

namespace {

constexpr const char* kSelfKey = "\xff" "talvexPage";

}  // namespace

DuktapePage::DuktapePage() : context_(duk_create_heap_default()) {
  duk_push_pointer(context_, this);
  duk_put_global_string(context_, kSelfKey);
  duk_push_c_function(context_, &DuktapePage::Report, DUK_VARARGS);
  duk_put_global_string(context_, "report");
  duk_peval_string_noresult(context_, kFakeChatPageScript);
}

DuktapePage::~DuktapePage() { duk_destroy_heap(context_); }

bool DuktapePage::Run(const std::string& script) {
  duk_push_lstring(context_, script.data(), script.size());
  const bool ok = duk_peval(context_) == 0;
  duk_pop(context_);
  if (!ok) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++failures_;
  }
  return ok;
}

std::vector<PageCall> DuktapePage::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

int DuktapePage::Failures() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failures_;
}

int DuktapePage::Report(duk_hthread* context) {
  duk_get_global_string(context, kSelfKey);
  auto* self = static_cast<DuktapePage*>(duk_get_pointer(context, -1));
  duk_pop(context);
  const duk_idx_t count = duk_get_top(context);
  PageCall call;
  for (duk_idx_t i = 0; i < count; ++i) {
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(context, i, &length);
    std::string bytes(text, length);
    if (i == 0) {
      call.function = bytes;
    } else {
      call.arguments.push_back(DecodeDuktapeText(bytes));
    }
  }
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->calls_.push_back(std::move(call));
  return 0;
}

std::u16string Utf16Units(const std::wstring& text) {
  std::u16string units;
  for (const wchar_t c : text) {
    const auto value = static_cast<std::uint32_t>(c);
    if (value > 0xFFFF) {
      units += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(value);
    }
  }
  return units;
}

std::wstring DecodeDuktapeText(const std::string& bytes) {
  std::wstring out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int extra = 0;
    std::uint32_t value = lead;
    if (lead >= 0xF0) {
      extra = 3;
      value = lead & 0x07;
    } else if (lead >= 0xE0) {
      extra = 2;
      value = lead & 0x0F;
    } else if (lead >= 0xC0) {
      extra = 1;
      value = lead & 0x1F;
    }
    if (extra > 0 && i + static_cast<std::size_t>(extra) >= bytes.size()) break;  // a cut sequence
    for (int k = 1; k <= extra; ++k) value = (value << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    out.push_back(static_cast<wchar_t>(value));
    i += 1 + extra;
  }
  return out;
}

}  // namespace testsupport
