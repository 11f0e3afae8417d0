// Drawings in a build without the database and DXF layers: a new drawing
// keeps its header variables in memory; files cannot be read or written.
#include <map>

#include "cad/acedss.h"
#include "cad/host/documents.h"
#include "cad/host/drawing.h"
#include "cad/host/host_commands.h"
#include "cad/host/selection_state.h"

namespace cadhost {
namespace {

// Starts with no variables, so HeaderValue gives an empty optional for a name until SetHeaderValue
// has stored one. Values are kept under spec.name as given, with no check of type or range.
class MemoryDrawing final : public Drawing {
 public:
  AcDbDatabase* database() override { return nullptr; }
  bool IsModified() const override { return modified_; }
  std::optional<VarValue> HeaderValue(const VarSpec& spec) const override {
    auto it = vars_.find(spec.name);
    if (it == vars_.end()) return std::nullopt;
    return it->second;
  }
  bool SetHeaderValue(const VarSpec& spec, const VarValue& value) override {
    vars_[spec.name] = value;
    // Set even when the new value equals the old one, and not cleared again, since Save here does
    // not succeed.
    modified_ = true;
    return true;
  }
  std::wstring CurrentLayout() const override { return layout_; }
  bool SetCurrentLayout(const std::wstring& name) override {
    // Model is the one layout there is; the comparison is exact, so "MODEL" is refused.
    if (name != L"Model") return false;
    layout_ = name;
    return true;
  }
  std::wstring Save(const std::filesystem::path&) override {
    return L"this build has no DXF writer";
  }

 private:
  std::map<std::wstring, VarValue> vars_;
  std::wstring layout_ = L"Model";
  bool modified_ = false;
};

}  // namespace

// An empty type is enough to give documents a state they can create, pass around and free.
// NewSelectionState hands over ownership, and FreeSelectionState ends it.
struct SelectionState {};
SelectionState* NewSelectionState() { return new SelectionState(); }
void FreeSelectionState(SelectionState* s) { delete s; }
// The host calls this after an outermost command, so it must exist even with nothing to clear.
void ClearPickFirst(SelectionState&) {}

std::unique_ptr<Drawing> NewDrawing() { return std::make_unique<MemoryDrawing>(); }

std::variant<std::unique_ptr<Drawing>, std::wstring> ReadDrawing(const std::filesystem::path&,
                                                                 std::wstring&) {
  return std::wstring(L"this build has no DXF reader");
}

bool DrawingFilesSupported() { return false; }

// Nothing to bind, as database() gives null for these drawings.
void BindWorkingDatabase(AcDbDatabase*) {}

}  // namespace cadhost

namespace cadhost {
void RegisterDrawingCommands(CommandStack&) {}
}  // namespace cadhost

// Without a database there are no entities to select.
int acedSSGet(const ACHAR*, const void*, const void*, const resbuf*, ads_name) { return RTERROR; }
// Like the calls around it, this leaves its output argument unwritten, so a caller has to test the
// return code before using it.
int acedSSLength(const ads_name, std::int32_t*) { return RTERROR; }
int acedSSName(const ads_name, std::int32_t, ads_name) { return RTERROR; }
int acedSSFree(const ads_name) { return RTERROR; }
int acedSSAdd(const ads_name, const ads_name, ads_name) { return RTERROR; }
int acedSSDel(const ads_name, const ads_name) { return RTERROR; }
int acedSSSetFirst(const ads_name, const ads_name) { return RTERROR; }
