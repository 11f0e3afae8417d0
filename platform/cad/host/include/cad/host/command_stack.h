#pragma once
// The command stack behind AcEdCommandStack: groups of commands, the group
// added last searched first. The host's own commands are the group
// "ACAD_MAIN", added first; "." in front of a name limits the search to it.
// Each group remembers the application whose message added it, so that the
// groups an application forgets to remove go away when it is unloaded.
#include <memory>
#include <string>
#include <vector>

#include "cad/accmd.h"

namespace sb::cad::host {

class AppRecord;

class CommandEntry : public AcEdCommand {
 public:
  std::wstring global, local, group;
  int flags = 0;
  AcRxFunctionPtr fn = nullptr;
  int fcode = -1;
  HINSTANCE resource = nullptr;
  AcEdUIContext* ui = nullptr;
  std::wstring help;  // one line for HELP (host commands)

  const ACHAR* globalName() const override { return global.c_str(); }
  const ACHAR* localName() const override { return local.c_str(); }
  const ACHAR* groupName() const override { return group.c_str(); }
  int commandFlags() const override { return flags; }
  AcRxFunctionPtr functionAddr() const override { return fn; }
  int functionCode() const override { return fcode; }
  HINSTANCE resourceHandle() const override { return resource; }
  AcEdUIContext* UIContext() const override { return ui; }
};

class CommandStack : public AcEdCommandStack {
 public:
  static constexpr const wchar_t* kHostGroup = L"ACAD_MAIN";

  int addCommand(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName, const ACHAR* cmdLocalName,
                 int commandFlags, AcRxFunctionPtr functionAddr, AcEdUIContext* UIContext, int fcode,
                 HINSTANCE hResourceHandle, AcEdCommand** cmdOut) override;
  int removeGroup(const ACHAR* groupName) override;
  int removeCmd(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName) override;
  AcEdCommand* lookupCmd(const ACHAR* cmdName, bool globalFlag, bool allGroups,
                         bool skipUndefed) const override;
  AcEdCommand* lookupGroupCmd(const ACHAR* groupName, const ACHAR* cmdName,
                              bool globalFlag) const override;

  // A host command (global and local name the same).
  void AddHostCommand(const std::wstring& name, AcRxFunctionPtr fn, const std::wstring& help);
  // Groups added while the application's messages ran, and removal of them.
  std::vector<std::wstring> GroupsOwnedBy(const AppRecord* app) const;
  const CommandEntry* Find(const std::wstring& name, bool global, bool host_only) const;
  std::vector<const CommandEntry*> All() const;

 private:
  struct Group {
    std::wstring name;
    const AppRecord* owner = nullptr;
    std::vector<std::unique_ptr<CommandEntry>> commands;
  };
  Group* FindGroup(const std::wstring& name);
  std::vector<Group> groups_;
};

}  // namespace sb::cad::host
