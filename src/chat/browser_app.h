// The embedded browser's application objects: one for the browser process
// (every process but the renderer), one for the render process.
#pragma once

#include "browser/cef.h"

// Its own browser-process handler; does nothing in that role yet.
class CBrowserApp : public CefApp, public CefBrowserProcessHandler {
 public:
  CefBrowserProcessHandler* GetBrowserProcessHandler() override { return this; }
};

// Its own render-process handler.
class CRendererApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRenderProcessHandler* GetRenderProcessHandler() override { return this; }
};
