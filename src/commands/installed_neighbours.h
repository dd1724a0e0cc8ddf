// The commands' side of slots that lower layers own: what loading the key
// configuration hands on (the command lists, the speech chip's request) and
// what the USB presence scan asks for (capture devices, common commands).
// Start-up installs both.
#pragma once

#include "cloud/model_load_neighbours.h"
#include "device/presence_scan.h"

IModelLoadNeighbours& TheModelLoadNeighbours();
IPresenceScanNeighbours& ThePresenceScanNeighbours();
