#pragma once
// The live link's keywords of the main command.

// "Connect": ends a subscription first, so that connecting twice never
// subscribes twice, then connects. The connection's outcome is not the
// keyword's: true.
bool ConnectKeyword();

// "Disconnect": true.
bool DisconnectKeyword();
