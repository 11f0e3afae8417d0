#include "cad/host/command_stack.h"

#include "base/text.h"
#include "cad/host/app_loader.h"
#include "cad/host/host.h"

namespace sb::cad::host {
namespace {

bool ValidName(const ACHAR* name) {
  if (!name || !*name) return false;
  for (const ACHAR* p = name; *p; ++p)
    if (*p == L' ' || *p == L'\t' || *p == L'\n') return false;
  return true;
}

}  // namespace

// The result points into groups_, so it should not be kept across a call that adds or removes a
// group.
CommandStack::Group* CommandStack::FindGroup(const std::wstring& name) {
  for (auto& g : groups_)
    if (sb::EqualsNoCase(g.name, name)) return &g;
  return nullptr;
}

int CommandStack::addCommand(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName,
                             const ACHAR* cmdLocalName, int commandFlags,
                             AcRxFunctionPtr functionAddr, AcEdUIContext* UIContext, int fcode,
                             HINSTANCE hResourceHandle, AcEdCommand** cmdOut) {
  // Cleared before any check, so a failing return leaves the caller with null and not a stale
  // pointer.
  if (cmdOut) *cmdOut = nullptr;
  if (!ValidName(cmdGroupName) || !ValidName(cmdGlobalName) || !ValidName(cmdLocalName) ||
      !functionAddr)
    return kCmdInvalidInput;
  Group* group = FindGroup(cmdGroupName);
  if (!group) {
    Group g;
    g.name = cmdGroupName;
    // Set only on creation: an application that adds to an existing group does not become its
    // owner.
    g.owner = Host::Get().apps().MessagingApp();
    groups_.push_back(std::move(g));
    group = &groups_.back();
  }
  // Names must be unique within the group only, global against global and local against local. The
  // same name in another group is accepted, and Find then decides between them.
  for (auto& c : group->commands)
    if (sb::EqualsNoCase(c->global, cmdGlobalName) || sb::EqualsNoCase(c->local, cmdLocalName))
      return kCmdDuplicateKey;
  auto entry = std::make_unique<CommandEntry>();
  entry->global = cmdGlobalName;
  entry->local = cmdLocalName;
  entry->group = group->name;
  entry->flags = commandFlags;
  entry->fn = functionAddr;
  entry->fcode = fcode;
  entry->resource = hResourceHandle;
  entry->ui = UIContext;
  // Taken before the move below empties entry; the object itself stays at the same address.
  if (cmdOut) *cmdOut = entry.get();
  group->commands.push_back(std::move(entry));
  return kCmdOk;
}

int CommandStack::removeGroup(const ACHAR* groupName) {
  if (!groupName) return kCmdInvalidInput;
  for (auto it = groups_.begin(); it != groups_.end(); ++it)
    if (sb::EqualsNoCase(it->name, groupName)) {
      groups_.erase(it);
      return kCmdOk;
    }
  return kCmdKeyNotFound;
}

int CommandStack::removeCmd(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName) {
  if (!cmdGroupName || !cmdGlobalName) return kCmdInvalidInput;
  Group* g = FindGroup(cmdGroupName);
  if (!g) return kCmdKeyNotFound;
  for (auto it = g->commands.begin(); it != g->commands.end(); ++it)
    if (sb::EqualsNoCase((*it)->global, cmdGlobalName)) {
      g->commands.erase(it);
      return kCmdOk;
    }
  return kCmdKeyNotFound;
}

// Goes from the newest group to the oldest, so if two groups both hold LINE, the one created later
// answers. With host_only, the other groups are passed over.
const CommandEntry* CommandStack::Find(const std::wstring& name, bool global, bool host_only) const {
  for (auto g = groups_.rbegin(); g != groups_.rend(); ++g) {
    if (host_only && g->name != kHostGroup) continue;
    for (auto& c : g->commands)
      if (sb::EqualsNoCase(global ? c->global : c->local, name)) return c.get();
  }
  return nullptr;
}

AcEdCommand* CommandStack::lookupCmd(const ACHAR* cmdName, bool globalFlag, bool, bool) const {
  if (!cmdName) return nullptr;
  return const_cast<CommandEntry*>(Find(cmdName, globalFlag, false));
}

AcEdCommand* CommandStack::lookupGroupCmd(const ACHAR* groupName, const ACHAR* cmdName,
                                          bool globalFlag) const {
  if (!groupName || !cmdName) return nullptr;
  for (auto& g : groups_) {
    if (!sb::EqualsNoCase(g.name, groupName)) continue;
    for (auto& c : g.commands)
      if (sb::EqualsNoCase(globalFlag ? c->global : c->local, cmdName)) return c.get();
  }
  return nullptr;
}

void CommandStack::AddHostCommand(const std::wstring& name, AcRxFunctionPtr fn,
                                  const std::wstring& help) {
  AcEdCommand* out = nullptr;
  // One word serves as global and local name. The help text is set only on success, since out is
  // null otherwise.
  if (addCommand(kHostGroup, name.c_str(), name.c_str(), ACRX_CMD_MODAL, fn, nullptr, -1, nullptr,
                 &out) == kCmdOk)
    static_cast<CommandEntry*>(out)->help = help;
}

std::vector<std::wstring> CommandStack::GroupsOwnedBy(const AppRecord* app) const {
  std::vector<std::wstring> out;
  for (auto& g : groups_)
    if (g.owner == app) out.push_back(g.name);
  return out;
}

std::vector<const CommandEntry*> CommandStack::All() const {
  std::vector<const CommandEntry*> out;
  for (auto& g : groups_)
    for (auto& c : g.commands) out.push_back(c.get());
  return out;
}

}  // namespace sb::cad::host
