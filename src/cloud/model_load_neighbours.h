// What the key configuration hands to the subsystems above it: the voice
// commands' lists (commands), and the speech chip's request and the pointer
// resolution to the device. Start-up installs the program's implementation; until then the
// lists stay empty and nothing is sent.
#pragma once

#include <string>
#include <vector>

#include "config/custom_command.h"

class IModelLoadNeighbours {
 public:
  virtual ~IModelLoadNeighbours() = default;

  virtual void SeedCustomCommands(const std::vector<CustomCommand>& seed) = 0;
  virtual void SetPhrases(std::vector<CustomCommand> phrases) = 0;
  virtual void LoadCustomCommands() = 0;
  virtual bool HasCustomCommands() = 0;
  // The TeLink request for the speech chip's data.
  virtual void RequestSpeechChipData() = 0;
  // Sends a resolution level ("0" to "4") to the device.
  virtual void SendDpiLevel(const std::string& level) = 0;
};

IModelLoadNeighbours& GetModelLoadNeighbours();
IModelLoadNeighbours* InstallModelLoadNeighbours(IModelLoadNeighbours* neighbours);
