// The engine's value types, command line and process dispatch; the engine
// itself (threads, browsers, the test hooks) is in cef_engine.cpp.
#include "browser/cef.h"

#include "os/codepage.h"

namespace {

constexpr const char* kProcessTypeSwitch = "type";

}  // namespace

// ---- strings and values -------------------------------------------------------

CefString::CefString(const char* utf8) : value_(utf8 != nullptr ? os::DecodeUtf8(utf8) : std::wstring()) {}
CefString::CefString(const std::string& utf8) : value_(os::DecodeUtf8(utf8)) {}
std::string CefString::ToString() const { return os::EncodeUtf8(value_); }

CefRefPtr<CefListValue> CefListValue::Create() { return new CefListValue(); }

bool CefListValue::SetString(std::size_t index, const CefString& value) {
  if (index >= values_.size()) values_.resize(index + 1);
  values_[index] = value;
  return true;
}

CefRefPtr<CefProcessMessage> CefProcessMessage::Create(const CefString& name) {
  CefRefPtr<CefProcessMessage> message = new CefProcessMessage();
  message->name_ = name;
  return message;
}

// ---- script values --------------------------------------------------------------

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() { return new CefV8Value(); }

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  CefRefPtr<CefV8Value> result = new CefV8Value();
  result->kind_ = Kind::String;
  result->text_ = value;
  return result;
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor>, CefRefPtr<CefV8Interceptor>) {
  CefRefPtr<CefV8Value> result = new CefV8Value();
  result->kind_ = Kind::Object;
  return result;
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name, CefRefPtr<CefV8Handler> handler) {
  CefRefPtr<CefV8Value> result = new CefV8Value();
  result->kind_ = Kind::Function;
  result->text_ = name;
  result->handler_ = std::move(handler);
  return result;
}

bool CefV8Value::SetValue(const CefString& key, CefRefPtr<CefV8Value> value, CefV8PropertyAttribute attribute) {
  if (!IsObject() || !value) return false;
  for (Property& property : properties_) {
    if (property.key == key) {
      if ((property.attribute & V8_PROPERTY_ATTRIBUTE_READONLY) != 0) return false;
      property.value = std::move(value);
      property.attribute = attribute;
      return true;
    }
  }
  properties_.push_back(Property{key, std::move(value), attribute});
  return true;
}

bool CefV8Value::HasValue(const CefString& key) const { return GetPropertyAttribute(key) >= 0; }

CefRefPtr<CefV8Value> CefV8Value::GetValue(const CefString& key) const {
  for (const Property& property : properties_) {
    if (property.key == key) return property.value;
  }
  return nullptr;
}

int CefV8Value::GetPropertyAttribute(const CefString& key) const {
  for (const Property& property : properties_) {
    if (property.key == key) return property.attribute;
  }
  return -1;
}

std::vector<CefString> CefV8Value::GetKeys() const {
  std::vector<CefString> keys;
  for (const Property& property : properties_) keys.push_back(property.key);
  return keys;
}

CefRefPtr<CefV8Value> CefV8Value::ExecuteFunction(CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments) {
  if (!IsFunction() || !handler_) return nullptr;
  CefRefPtr<CefV8Value> result;
  CefString exception;
  if (handler_->Execute(text_, std::move(object), arguments, result, exception) && result) return result;
  return CreateUndefined();
}

CefV8Context::CefV8Context(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
    : browser_(std::move(browser)), frame_(std::move(frame)), global_(CefV8Value::CreateObject(nullptr, nullptr)) {}

// ---- command line ---------------------------------------------------------------

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() { return new CefCommandLine(); }

void CefCommandLine::InitFromArgv(int argc, const char* const* argv) {
  switches_.clear();
  arguments_.clear();
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string word = argv[i];
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
      const std::size_t equals = word.find('=');
      if (equals == std::string::npos) {
        AppendSwitchWithValue(word.substr(2), "");
      } else {
        AppendSwitchWithValue(word.substr(2, equals - 2), word.substr(equals + 1));
      }
    } else {
      arguments_.push_back(word);
    }
  }
}

bool CefCommandLine::HasSwitch(const std::string& name) const {
  for (const auto& entry : switches_) {
    if (entry.first == name) return true;
  }
  return false;
}

std::string CefCommandLine::GetSwitchValue(const std::string& name) const {
  for (const auto& entry : switches_) {
    if (entry.first == name) return entry.second;
  }
  return std::string();
}

void CefCommandLine::AppendSwitchWithValue(const std::string& name, const std::string& value) {
  for (auto& entry : switches_) {
    if (entry.first == name) {
      entry.second = value;
      return;
    }
  }
  switches_.emplace_back(name, value);
}

// ---- process dispatch -----------------------------------------------------------

int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void*) {
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv(args.argc, args.argv);
  if (!commandLine->HasSwitch(kProcessTypeSwitch)) return -1;  // the browser process
  // A sub-process: its application object sees its command line; the
  // renderer initialises its script engine, then the process ends, since
  // nothing is rendered by this engine.
  const std::string type = commandLine->GetSwitchValue(kProcessTypeSwitch);
  if (application) {
    application->OnBeforeCommandLineProcessing(CefString(type), commandLine);
    if (type == "renderer") {
      if (CefRefPtr<CefRenderProcessHandler> handler = application->GetRenderProcessHandler()) {
        handler->OnWebKitInitialized();
      }
    }
  }
  return 0;
}

void CefEnableHighDPISupport() {}
