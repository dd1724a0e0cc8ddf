// The firmware check of a device that has become ready.
#pragma once

// Starts the mouse and then the receiver firmware download on threads of
// their own and returns at once.
void StartFirmwareDownload();
