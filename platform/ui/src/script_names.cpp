/*
 * Turns names into control and command ids, with a separate list for each module, template kind
 * and template id. The public functions only build that key; Name and Named do the work on one
 * shared table behind a mutex. A name is found only after its list was registered, and until
 * ForgetResourceNames drops the module's lists.
 */
#include "framework/script_names.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "base/text.h"

namespace sb::ui {

namespace {

enum class Kind { kDialog, kMenu };
using TemplateKey = std::tuple<HINSTANCE, Kind, UINT>;

struct Names {
  std::mutex lock;
  std::map<TemplateKey, std::vector<std::pair<std::wstring, UINT>>> by_template;
};

Names& TheNames() {
  static Names names;
  return names;
}

// Copies the names before taking the lock, so the caller's span need only last for the call. A
// second list for the same key replaces the first.
void Name(const TemplateKey& key, std::span<const ResourceName> names) {
  std::vector<std::pair<std::wstring, UINT>> kept;
  for (const ResourceName& n : names) kept.emplace_back(std::wstring(n.name), n.id);
  Names& all = TheNames();
  std::lock_guard<std::mutex> guard(all.lock);
  all.by_template[key] = std::move(kept);
}

// The first match in registration order wins, ignoring case; an unknown template and an unknown
// name both give nullopt.
std::optional<UINT> Named(const TemplateKey& key, std::wstring_view name) {
  Names& all = TheNames();
  std::lock_guard<std::mutex> guard(all.lock);
  auto it = all.by_template.find(key);
  if (it == all.by_template.end()) return std::nullopt;
  for (const auto& [text, id] : it->second)
    if (EqualsNoCase(text, name)) return id;
  return std::nullopt;
}

}  // namespace

void NameDialogControls(HINSTANCE resources, UINT dialog, std::span<const ResourceName> names) {
  Name({resources, Kind::kDialog, dialog}, names);
}

void NameMenuCommands(HINSTANCE resources, UINT menu, std::span<const ResourceName> names) {
  Name({resources, Kind::kMenu, menu}, names);
}

void ForgetResourceNames(HINSTANCE resources) {
  Names& all = TheNames();
  std::lock_guard<std::mutex> guard(all.lock);
  std::erase_if(all.by_template, [&](const auto& entry) { return std::get<0>(entry.first) == resources; });
}

std::optional<UINT> ControlNamed(HINSTANCE resources, UINT dialog, std::wstring_view name) {
  return Named({resources, Kind::kDialog, dialog}, name);
}

std::optional<UINT> CommandNamed(HINSTANCE resources, UINT menu, std::wstring_view name) {
  return Named({resources, Kind::kMenu, menu}, name);
}

}  // namespace sb::ui
