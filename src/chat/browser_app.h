// The embedded browser's application objects: one for the browser process
// (every process but the renderer), one for the render process, and the
// handler of the functions the render process binds into every page.
#pragma once

#include "browser/cef.h"

// Its own browser-process handler. In the browser process itself it turns on
// media streams and WebGL for the chat pages; sub-processes get nothing.
class CBrowserApp : public CefApp, public CefBrowserProcessHandler {
 public:
  void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) override;
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  void OnContextInitialized() override {}

 private:
  IMPLEMENT_REFCOUNTING(CBrowserApp);
};

// The functions of the pages' "external" object: every call goes unhandled,
// so a page gets nothing back and the program hears nothing.
class CBrowserV8Handler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override;
  // Forgets what it holds for the context (it holds nothing).
  void ReleaseContext(CefRefPtr<CefV8Context> context);

 private:
  IMPLEMENT_REFCOUNTING(CBrowserV8Handler);
};

// Its own render-process handler: binds "external" into every script context
// and runs the browser's "clientMsg" scripts in the page's main frame.
// All of it runs on the render thread, one call at a time.
class CRendererApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnWebKitInitialized() override;
  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  CefRefPtr<CBrowserV8Handler> m_v8Handler;  // from the first OnWebKitInitialized
  IMPLEMENT_REFCOUNTING(CRendererApp);
};

// The one message the browser process sends a page: argument 0 is a script
// for the page's main frame.
inline constexpr const char* kClientMessageName = "clientMsg";
