// What ~show prints: the dialog, its controls in template order, the shown
// page's controls, and the tips a person sees when the pointer rests on one.
#include <map>

#include "script_text.h"
#include "framework/backend.h"
#include "framework/dialog.h"
#include "window_state.h"

namespace sb::ui {

namespace {

using script::Quote;

bool IsControl(const WindowState* s) { return !s->IsDialog() && s->kind != L"tooltip"; }

// The tips of every active tooltip in the dialog, by the window they describe.
void CollectTips(const WindowState* s, std::map<HWND, std::wstring>& tips) {
  for (const WindowState* c : s->children) {
    if (c->kind == L"tooltip" && c->active)
      for (const ToolInfo& tool : c->tools)
        if (!tool.text.empty()) tips.emplace(tool.wnd, tool.text);
    CollectTips(c, tips);
  }
}

std::wstring DescribeControl(const WindowState* c) {
  std::wstring line = std::to_wstring(c->id) + L" " + c->kind + L" " + Quote(c->text);
  line += c->IsEnabled() ? L" enabled" : L" disabled";
  if (!c->IsVisible()) line += L" hidden";
  if (FocusWindow() == c->hwnd) line += L" focused";
  if (c->IsCheck() || c->IsRadio()) line += c->check ? L" checked" : L" unchecked";
  if (!c->accepts.empty()) line += L" accepts " + c->accepts;
  if (c->kind == L"listview") {
    // Each item with the index ~select and ~focus take.
    line += L" items:";
    int focus = -1;
    for (size_t i = 0; i < c->items.size(); ++i) {
      line += L" " + std::to_wstring(i) + ((c->items[i].state & LVIS_SELECTED) ? L"[x]" : L"[ ]");
      line += c->items[i].texts.empty() ? L"" : c->items[i].texts[0];
      if (c->items[i].state & LVIS_FOCUSED) focus = static_cast<int>(i);
    }
    if (focus >= 0) line += L" focus " + std::to_wstring(focus);
  } else if (c->kind == L"spin") {
    // A spin that steps an edit takes what the edit takes; its own integer
    // range may only carry the clicks.
    line += L" pos " + std::to_wstring(c->pos);
    if (const WindowState* buddy = StateOf(c->buddy))
      line += L" for " + std::to_wstring(buddy->id) + (buddy->accepts.empty() ? L"" : L" accepts " + buddy->accepts);
    else
      line += L" range " + std::to_wstring(c->lower) + L".." + std::to_wstring(c->upper);
  } else if (c->kind == L"tab") {
    line += L" tabs:";
    for (size_t i = 0; i < c->tabs.size(); ++i)
      line += (static_cast<int>(i) == c->curTab ? L" *" : L" ") + Quote(c->tabs[i]);
  }
  return line;
}

void DescribeInto(const WindowState* d, const std::map<HWND, std::wstring>& tips, const std::wstring& indent,
                  std::wstring& out) {
  for (const WindowState* c : d->children) {
    if (!IsControl(c)) continue;
    out += indent + DescribeControl(c) + L"\n";
    if (auto tip = tips.find(c->hwnd); tip != tips.end()) out += indent + L"  tip " + Quote(tip->second) + L"\n";
  }
  for (const WindowState* page : d->children)
    if (page->IsDialog() && page->IsVisible()) {
      out += indent + L"page " + std::to_wstring(page->id) + L" " + Quote(page->text) + L"\n";
      DescribeInto(page, tips, indent + L"  ", out);
    }
}

}  // namespace

std::wstring DescribeDialog(CDialog& dialog) {
  WindowState* d = dialog.State();
  if (!d) return L"(no dialog)\n";
  std::map<HWND, std::wstring> tips;
  CollectTips(d, tips);
  std::wstring out = L"dialog " + std::to_wstring(dialog.TemplateId()) + L" " + Quote(d->text) + L"\n";
  DescribeInto(d, tips, L"  ", out);
  return out;
}

}  // namespace sb::ui
