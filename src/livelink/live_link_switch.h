#pragma once
// Switching the live link on and off from the main thread, and ending it at
// the module's unload. The sink object is reached only through the
// application's marshalled IAppEventHandler (m_pEventHandler).
#include "com/hresult.h"

// Starts the sink thread on first use, then subscribes the sink to the
// running spreadsheet (Enable through the marshalled pointer) and answers
// Enable's HRESULT. When the thread ends before it hands over its pointer,
// the thread and its events are let go (a later call starts a new thread)
// and the failure is answered: the unmarshalling's, or E_FAIL.
HRESULT ConnectLiveLink();

// Unsubscribes the sink: Disable's result is ignored, and a failure raised
// by the call drops the pointer. Without a sink it does nothing; the sink
// thread, when there is one, keeps running.
void DisconnectLiveLink();

// At unload: releases the marshalled pointer while the sink thread still
// serves its apartment, signals the stop event, waits for the thread's end
// and closes the thread's and the two events' handles. Does nothing when no
// sink thread was started.
void EndLiveLink();
