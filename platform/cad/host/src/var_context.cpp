/*
 * Answers the variable table's reads and writes from the running host: drawing variables from the
 * current document's header, computed ones from the state of the host and the document. The object
 * keeps no state and asks for the current document on each call, so a switch of documents shows at
 * the next read. An empty answer makes SysVars::Get fall back to the spec's initial value.
 */
#include "base/file_names.h"
#include "cad/host/var_context.h"

#include "cad/host/documents.h"
#include "cad/host/host.h"

namespace sb::cad::host {
namespace {

class HostVars final : public VarContext {
 public:
  std::optional<VarValue> DrawingValue(const VarSpec& spec) const override {
    Document* doc = Host::Get().documents().current();
    if (!doc) return std::nullopt;
    return doc->drawing().HeaderValue(spec);
  }
  bool SetDrawingValue(const VarSpec& spec, const VarValue& value) override {
    Document* doc = Host::Get().documents().current();
    return doc && doc->drawing().SetHeaderValue(spec, value);
  }
  std::optional<VarValue> ComputedValue(const VarSpec& spec) const override {
    Host& host = Host::Get();
    Document* doc = host.documents().current();
    const std::wstring& n = spec.name;
    if (n == L"CMDACTIVE") return static_cast<short>(host.command_depth() > 0 ? 1 : 0);
    // CMDACTIVE is answered before this test because it needs no document; the names below do.
    if (!doc) return std::nullopt;
    if (n == L"DWGNAME") return std::wstring(doc->docTitle());
    if (n == L"DWGPREFIX") {
      if (!doc->titled()) return std::wstring();
      std::wstring dir = sb::WideFromPath(doc->path().parent_path());
      // The prefix ends in a single slash: /a/b.dwg gives /a/, and a file in the root gives / with
      // no second one added.
      if (dir.empty() || dir.back() != L'/') dir += L'/';
      return dir;
    }
    if (n == L"DWGTITLED") return static_cast<short>(doc->titled() ? 1 : 0);
    if (n == L"DBMOD") return static_cast<short>(doc->isModified() ? 1 : 0);
    if (n == L"CTAB") return doc->drawing().CurrentLayout();
    return std::nullopt;
  }
  bool SetComputedValue(const VarSpec& spec, const VarValue& value) override {
    Document* doc = Host::Get().documents().current();
    if (!doc || spec.name != L"CTAB") return false;
    // std::get throws on any other alternative; SysVars::Set has checked that the value is text
    // before it calls this.
    return doc->drawing().SetCurrentLayout(std::get<std::wstring>(value));
  }
};

}  // namespace

VarContext& HostVarContext() {
  static HostVars vars;
  return vars;
}

}  // namespace sb::cad::host
