// The PulseAudio backend of the audio capture layer (PipeWire desktops serve
// the same protocol): sources as endpoints (name as id, description as
// friendly name), monitors of sinks left out, recording through a record
// stream. Every exchange with the server has a deadline.
#pragma once

#include <memory>
#include <string>

#include "os/audio_capture.h"

namespace os {

// The backend on that server ("unix:/path" or a host; empty: the user's
// default server), or nullptr when no server answers. Never starts one.
std::unique_ptr<IAudioCapture> MakePulseAudioCapture(const std::string& server = {});

}  // namespace os
