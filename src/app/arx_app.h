#pragma once
// CStArxApp: the reusable application frame. Turns each host message into a
// call of a virtual operation and runs the init and unload sequences around
// the application's own start-up and shut-down.
#include "app/host/host_api.h"
#include "win/windows.h"

class CStArxApp {
 public:
  // Makes this object the process's application object (GetArxApp).
  CStArxApp();
  // Virtual operations, in the order of their slots.
  virtual ~CStArxApp();
  // This module's file name from its last separator on, separator included
  // ("/sbond17.arx"): the platform's separator is "/", where Windows has a
  // backslash. A process-wide buffer of 260 characters; null when the module
  // path cannot be had, is longer than the buffer, or holds no separator.
  virtual const wchar_t* ModuleFileName();
  // This module's folder without a trailing separator; null as above. Every
  // file beside the module is ModuleDirectory() + "/" + name.
  virtual const wchar_t* ModuleDirectory();
  virtual void* AppId();
  virtual AcRx::AppRetCode OnInitApp();
  virtual AcRx::AppRetCode OnUnloadApp();
  virtual AcRx::AppRetCode OnLoadDwg();
  virtual AcRx::AppRetCode OnUnloadDwg();
  virtual AcRx::AppRetCode OnSave();
  virtual AcRx::AppRetCode OnEnd();
  virtual AcRx::AppRetCode OnQuit();
  virtual AcRx::AppRetCode OnCfg();
  virtual AcRx::AppRetCode OnInvkSubr();
  virtual AcRx::AppRetCode OnDependency();
  virtual AcRx::AppRetCode OnNoDependency();
  virtual AcRx::AppRetCode OnOleUnloadApp();
  virtual AcRx::AppRetCode OnPreQuit();
  virtual AcRx::AppRetCode OnInitDialog(void* pMessage);
  virtual AcRx::AppRetCode OnEndDialog(void* pMessage);
  virtual void InitClasses();
  virtual void UninitClasses();
  virtual void RegisterCommands();
  virtual void UnregisterCommands();
  virtual void InitHookA();
  virtual void UninitHookA();
  virtual void InitHookB();

  // Stores appId, then routes the message; the result of the operation that
  // ran is the answer, kRetOK for a number the frame does not know.
  AcRx::AppRetCode DispatchAppMessage(AcRx::AppMsgCode msg, void* appId);

  HINSTANCE m_hInstance = nullptr;
  HINSTANCE m_hResource = nullptr;
  void* m_pAppId = nullptr;

 private:
  AcRx::AppRetCode RunInitSequence();
  AcRx::AppRetCode RunUnloadSequence();
};

// The application object (written by CStArxApp's constructor, never cleared).
CStArxApp* GetArxApp();
