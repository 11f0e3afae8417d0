#pragma once
// Apartments: which thread an object lives on, and how calls reach it.
//
// A thread that uses COM enters a single-threaded apartment with CoInitialize
// (or CoInitializeEx with COINIT_APARTMENTTHREADED). Objects belong to the
// apartment that made them. Another apartment reaches one only through a
// proxy (CoMarshalInterThreadInterfaceInStream, com/marshal.h); a call on
// that proxy travels as a message to a hidden message-only window of the
// object's apartment, runs there when that thread serves its messages, and
// the caller waits for the answer while its own apartment goes on serving
// calls that come to it (and its timers keep firing).
//
// Where this differs from the platform: COINIT_MULTITHREADED is accepted and
// answers as the platform does, but such a thread is served like a
// single-threaded apartment of its own (calls into its objects travel to it as
// messages); nothing in this system uses a multithreaded apartment.
#include "com/hresult.h"
#include "com/types.h"

#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

// Enters the calling thread into an apartment. S_OK the first time, S_FALSE
// when the thread already is in one of the same kind (each success needs one
// CoUninitialize), RPC_E_CHANGED_MODE when it is in one of the other kind.
// `reserved` must be null (E_INVALIDARG otherwise).
HRESULT CoInitializeEx(LPVOID reserved, DWORD coinit);
// CoInitializeEx(reserved, COINIT_APARTMENTTHREADED).
HRESULT CoInitialize(LPVOID reserved);
// Balances one successful CoInitialize(Ex). The last one ends the apartment:
// calls still waiting to run in it are answered RPC_E_DISCONNECTED, the
// references other apartments and processes held on its objects are released
// here, on its own thread, and its proxies stop working. A thread that ends
// without it loses its apartment the same way, except that the references are
// not released (as on the platform, they leak).
void CoUninitialize();
