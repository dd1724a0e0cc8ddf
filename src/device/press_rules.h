// The press rules of the device keys: which receiver code or TeLink key-event
// frame means which key and press event, and what each press event does to
// the key action assigned to that key (CModelConfig's lookup and executor).
// Everything here runs on the reader thread that received the press.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "device/device_report.h"

// Press events as the device reports them.
enum class PressEvent { Short, LongDown, LongUp, Double };

// Where a press event came from: a key code (byte 3 of a family-2 or TeLink
// command frame, byte 2 of an 8373 frame) or a TeLink key-event frame. Only
// codes make a "DEL_OPT" long press repeat Backspace.
enum class PressSource { Code, KeyEventFrame };

struct KeyPress {
  const wchar_t* key = nullptr;  // "voice_key", "search_key", "M_key", "translate_key", "AI_key"
  PressEvent event = PressEvent::Short;
};

// The key and press event of a key code on that receiver; none for a code the
// receiver does not send as a key ("AI_key" codes come from the TeLink
// receiver only).
std::optional<KeyPress> ReceiverKeyCode(ReceiverKind receiver, std::uint8_t code);

// The key and press event of a TeLink key-event frame: key 1-5, event 1
// short, 3 long down, 4 long up; none for other values or a sequence number
// above 11.
std::optional<KeyPress> TeLinkKeyEvent(std::uint8_t key, std::uint8_t pressEvent, std::uint8_t sequence);

// Runs what the press event does to the key's assigned action: short presses
// run the "sk" action, long-press edges the "lk" action (a "DEL_OPT" one from
// a code repeats Backspace while held; a release never starts a voice action
// while no session runs and, on the TeLink receiver, never reruns an open
// action), double presses the "dk" action for the voice-switching
// assignments only.
void HandlePressEvent(const std::wstring& key, PressEvent event, PressSource source, ReceiverKind receiver);
