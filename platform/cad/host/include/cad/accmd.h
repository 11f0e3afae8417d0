#pragma once
// The command stack, registered in acrxSysRegistry() as
// "ACAD_REGISTERED_COMMANDS". Commands live in named groups; the group added
// last is searched first. At "Command: " a name is looked up as
//   NAME    the local name of a command (any case)
//   _NAME   the global name
//   .NAME   the host's own command of that name, even when a module group
//           defines one too ("._NAME" and "_.NAME" combine both)
// and then as a LISP function "C:NAME" of the current drawing.
#include "cad/adsdefs.h"
#include "cad/rxregistry.h"
#include "win/types.h"

using AcRxFunctionPtr = void (*)();

// Command flags (only the ones that change what this host does are acted on:
// the others are kept and reported by the command's flags).
constexpr int ACRX_CMD_MODAL = 0x00000000;
constexpr int ACRX_CMD_TRANSPARENT = 0x00000001;
constexpr int ACRX_CMD_USEPICKSET = 0x00000002;
constexpr int ACRX_CMD_REDRAW = 0x00000004;
constexpr int ACRX_CMD_NOPERSPECTIVE = 0x00000008;
constexpr int ACRX_CMD_NOMULTIPLE = 0x00000010;
constexpr int ACRX_CMD_NOTILEMODE = 0x00000020;
constexpr int ACRX_CMD_NOPAPERSPACE = 0x00000040;
constexpr int ACRX_CMD_UNDEFINED = 0x00000200;
constexpr int ACRX_CMD_INPROGRESS = 0x00000400;
constexpr int ACRX_CMD_DEFUN = 0x00000800;
constexpr int ACRX_CMD_NOINTERNALLOCK = 0x00004000;
constexpr int ACRX_CMD_DOCREADLOCK = 0x00080000;
constexpr int ACRX_CMD_DOCEXCLUSIVELOCK = 0x00100000;
constexpr int ACRX_CMD_SESSION = 0x00200000;  // runs in the application context
constexpr int ACRX_CMD_INTERRUPTIBLE = 0x00400000;
constexpr int ACRX_CMD_NOHISTORY = 0x00800000;

// A command's context menu; this host shows no context menus and only keeps
// the pointer.
class AcEdUIContext : public AcRxObject {};

class AcEdCommand : public AcRxObject {
 public:
  virtual const ACHAR* globalName() const = 0;
  virtual const ACHAR* localName() const = 0;
  virtual const ACHAR* groupName() const = 0;
  virtual int commandFlags() const = 0;
  virtual AcRxFunctionPtr functionAddr() const = 0;
  virtual int functionCode() const = 0;
  virtual HINSTANCE resourceHandle() const = 0;
  virtual AcEdUIContext* UIContext() const = 0;
};

// Status codes the command stack answers (values of the host's error status).
constexpr int kCmdOk = 0;                 // Acad::eOk
constexpr int kCmdDuplicateKey = 6;       // a command of that name is in the group already
constexpr int kCmdKeyNotFound = 3;        // no such group or command
constexpr int kCmdInvalidInput = 5;       // empty or badly formed names, null function

class AcEdCommandStack : public AcRxObject {
 public:
  static AcEdCommandStack* cast(AcRxObject* obj) { return dynamic_cast<AcEdCommandStack*>(obj); }

  // Adds a command to the group (the group is made when it does not exist and
  // becomes the first searched). Names may not be empty or hold spaces.
  // Answers kCmdOk, kCmdDuplicateKey when the group has a command with that
  // global or local name (nothing changes), kCmdInvalidInput for a bad name
  // or a null function. cmdOut, when not null, receives the command.
  virtual int addCommand(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName,
                         const ACHAR* cmdLocalName, int commandFlags, AcRxFunctionPtr functionAddr,
                         AcEdUIContext* UIContext = nullptr, int fcode = -1,
                         HINSTANCE hResourceHandle = nullptr, AcEdCommand** cmdOut = nullptr) = 0;
  // Removes every command of the group; kCmdKeyNotFound when there is none.
  virtual int removeGroup(const ACHAR* groupName) = 0;
  virtual int removeCmd(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName) = 0;
  // Finds a command by name ignoring case, searching the groups from the one
  // added last; globalFlag chooses global or local names. groupName, when
  // not null, limits the search to that group. Null when not found.
  virtual AcEdCommand* lookupCmd(const ACHAR* cmdName, bool globalFlag, bool allGroups = true,
                                 bool skipUndefed = false) const = 0;
  virtual AcEdCommand* lookupGroupCmd(const ACHAR* groupName, const ACHAR* cmdName,
                                      bool globalFlag) const = 0;
};

// acedRegCmds: the command stack itself (the same object as the registry entry).
AcEdCommandStack* acedRegCmdsPtr();
#define acedRegCmds (acedRegCmdsPtr())
