#pragma once
// Switching the live link's event handling off from the main thread.

// Unsubscribes the sink through the application's marshalled
// IAppEventHandler: its result is ignored, and a failure of the call drops
// the pointer. Without a sink (m_pEventHandler null) it does nothing, and the
// sink thread, when there is one, keeps running.
void DisconnectLiveLink();
