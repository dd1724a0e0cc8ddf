// The render side and the client of the engine tests over headless
// Chromium: bindings like the program's, and a client that records loads,
// load errors, popups and context menus.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "browser/cef.h"

namespace chromiumtest {

// Binds external.CallRequest in every context, like the program's render
// side, and records the calls that reach its handler.
class BindingApp final : public CefApp, public CefRenderProcessHandler, public CefV8Handler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefRefPtr<CefV8Context> context) override {
    if (!frame->IsMain()) {
      std::lock_guard<std::mutex> lock(mutex);
      childFrames.push_back(frame);
    }
    CefRefPtr<CefV8Value> external = CefV8Value::CreateObject(nullptr, nullptr);
    external->SetValue("CallRequest", CefV8Value::CreateFunction("CallRequest", this), V8_PROPERTY_ATTRIBUTE_NONE);
    context->GetGlobal()->SetValue("external", external, V8_PROPERTY_ATTRIBUTE_NONE);
  }
  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>&, CefString&) override {
    std::lock_guard<std::mutex> lock(mutex);
    std::string call = name.ToString();
    for (const auto& argument : arguments) call += " " + argument->GetStringValue().ToString();
    calls.push_back(call);
    return false;
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }

  CefRefPtr<CefFrame> LastChildFrame() {
    std::lock_guard<std::mutex> lock(mutex);
    return childFrames.empty() ? nullptr : childFrames.back();
  }

  std::mutex mutex;
  std::vector<std::string> calls;
  std::vector<CefRefPtr<CefFrame>> childFrames;
  IMPLEMENT_REFCOUNTING(BindingApp);
};

struct Popup {
  std::string url;
  cef_window_open_disposition_t disposition;
};

// The menu items of the test client: copy and paste, as the program's
// handler offers them.
inline constexpr int kCopyItem = 1;
inline constexpr int kPasteItem = 2;

class TestClient final : public CefClient,
                         public CefContextMenuHandler,
                         public CefLifeSpanHandler,
                         public CefLoadHandler {
 public:
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }

  // Records the edit-state flags and offers copy and paste as they allow.
  void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override {
    const int flags = params->GetEditStateFlags();
    {
      std::lock_guard<std::mutex> lock(mutex);
      menuFlags.push_back(flags);
    }
    model->Clear();
    if ((flags & CM_EDITFLAG_CAN_COPY) != 0) model->AddItem(kCopyItem, "copy");
    if ((flags & CM_EDITFLAG_CAN_PASTE) != 0) model->AddItem(kPasteItem, "paste");
  }
  bool OnContextMenuCommand(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, CefRefPtr<CefContextMenuParams>,
                            int commandId, int) override {
    if (commandId == kCopyItem) frame->Copy();
    if (commandId == kPasteItem) frame->Paste();
    return commandId == kCopyItem || commandId == kPasteItem;
  }

  void OnAfterCreated(CefRefPtr<CefBrowser> created) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (!browser) browser = created;
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> closing) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (browser && browser->IsSame(closing)) browser = nullptr;
  }
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& url, const CefString&,
                     cef_window_open_disposition_t disposition, bool, const CefPopupFeatures&, CefWindowInfo&,
                     CefRefPtr<CefClient>&, CefBrowserSettings&, CefRefPtr<CefDictionaryValue>&, bool*) override {
    std::lock_guard<std::mutex> lock(mutex);
    popups.push_back({url.ToString(), disposition});
    return cancelPopups;
  }
  void OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int status) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (frame->IsMain()) loads.push_back(frame->GetURL().ToString() + " " + std::to_string(status));
  }
  void OnLoadError(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, cef_errorcode_t code, const CefString&,
                   const CefString& url) override {
    std::lock_guard<std::mutex> lock(mutex);
    if (frame->IsMain()) errors.push_back(std::to_string(code) + " " + url.ToString());
  }

  template <typename T>
  T Get(T TestClient::*member) {
    std::lock_guard<std::mutex> lock(mutex);
    return this->*member;
  }

  std::mutex mutex;
  bool cancelPopups = true;
  CefRefPtr<CefBrowser> browser;
  std::vector<Popup> popups;
  std::vector<std::string> loads;
  std::vector<std::string> errors;
  std::vector<int> menuFlags;  // of each right click, in order
  IMPLEMENT_REFCOUNTING(TestClient);
};

}  // namespace chromiumtest
