#include "chat/browser_app.h"

#include "config/system_helpers.h"

void CBrowserApp::OnBeforeCommandLineProcessing(const CefString& processType,
                                                CefRefPtr<CefCommandLine> commandLine) {
  if (!processType.empty() || !commandLine) return;
  commandLine->AppendSwitchWithValue("enable-media-stream", "1");
  commandLine->AppendSwitchWithValue("enable-webgl", "1");
  commandLine->AppendSwitchWithValue("ignore-gpu-blacklist", "1");
}

bool CBrowserV8Handler::Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                                CefRefPtr<CefV8Value>&, CefString&) {
  return false;
}

void CBrowserV8Handler::ReleaseContext(CefRefPtr<CefV8Context>) {}

void CRendererApp::OnWebKitInitialized() {
  if (!m_v8Handler) m_v8Handler = new CBrowserV8Handler();
}

void CRendererApp::OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context) {
  DebugLog("ClientAppRenderer::OnContextCreated, create window binding\r\n");
  if (!context) return;
  OnWebKitInitialized();  // a context before the engine's start still gets its functions
  CefRefPtr<CefV8Value> external = CefV8Value::CreateObject(nullptr, nullptr);
  external->SetValue("CallRequest", CefV8Value::CreateFunction("CallRequest", m_v8Handler),
                     V8_PROPERTY_ATTRIBUTE_NONE);
  external->SetValue("RegisterRequest", CefV8Value::CreateFunction("RegisterRequest", m_v8Handler),
                     V8_PROPERTY_ATTRIBUTE_NONE);
  context->GetGlobal()->SetValue("external", external, V8_PROPERTY_ATTRIBUTE_NONE);
}

void CRendererApp::OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context) {
  if (m_v8Handler) m_v8Handler->ReleaseContext(context);
}

bool CRendererApp::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, CefProcessId,
                                            CefRefPtr<CefProcessMessage> message) {
  if (!message || message->GetName().ToString() != kClientMessageName) return false;
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  if (!arguments || arguments->GetSize() == 0 || !browser) return true;
  // Whatever frame it came for, the script runs in the main frame.
  CefRefPtr<CefFrame> main = browser->GetMainFrame();
  if (main) main->ExecuteJavaScript(arguments->GetString(0), main->GetURL(), 0);
  return true;
}
