// The connection to the maker's speech service, as the voice subsystem
// offers it to the rest of the program.
#pragma once

// True while the connection to the speech service is open.
bool WsAsrIsConnected();
// Closes the connection as the program's own close (code 1000, empty
// reason); does nothing without a connection.
void WsAsrDisconnect();
// Status of the next audio frame: 0 first, 1 middle, 2 last, 3 after the
// service's final reply.
void WsAsrSetFrameStatus(int status);
// Returns at once; when no connection is open, starts one in the background.
void WsAsrConnectAsync();
