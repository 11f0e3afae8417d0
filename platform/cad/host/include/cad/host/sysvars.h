#pragma once
// System variables: their table, the session's values, and the rules for
// setting them. Three kinds:
//   session   kept by the host for its lifetime (CMDECHO, CMDDIA, FILEDIA,
//             ATTREQ, ATTDIA, EXPERT, PICKFIRST);
//   drawing   stored in the current drawing's header and saved with it
//             (LUNITS, LUPREC, AUNITS, AUPREC, ANGBASE, ANGDIR, CLAYER,
//             INSUNITS, ATTMODE), read and written through DrawingVars;
//   computed  read-only answers of the host's state (CMDACTIVE, DWGNAME,
//             DWGPREFIX, DWGTITLED, DBMOD, CTAB, ACADVER, PRODUCT, PROGRAM).
// CTAB may be set to the name of a layout of the drawing.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sb::cad::host {

enum class VarType { Short, Real, Text };
using VarValue = std::variant<short, double, std::wstring>;

enum class VarScope { Session, Drawing, Computed };

struct VarSpec {
  std::wstring name;     // upper case
  VarType type;
  VarScope scope;
  bool read_only;
  double min;            // range of Short and Real values
  double max;
  VarValue initial;      // session default, or the drawing default
  std::wstring header;   // drawing variables: the header name ("$LUNITS")
};

enum class SetVarResult { Ok, Unknown, ReadOnly, WrongType, OutOfRange, Refused };

// Where drawing and computed variables come from; the host supplies it.
class VarContext {
 public:
  virtual ~VarContext() = default;
  // The current drawing's header value, nullopt without a drawing (the
  // variable's own default then answers).
  virtual std::optional<VarValue> DrawingValue(const VarSpec& spec) const = 0;
  // false when there is no drawing or it refuses the value (CLAYER naming
  // no layer).
  virtual bool SetDrawingValue(const VarSpec& spec, const VarValue& value) = 0;
  virtual std::optional<VarValue> ComputedValue(const VarSpec& spec) const = 0;
  // CTAB: make the named layout current; false when there is none.
  virtual bool SetComputedValue(const VarSpec& spec, const VarValue& value) = 0;
};

class SysVars {
 public:
  explicit SysVars(VarContext& context);

  const VarSpec* Find(std::wstring_view name) const;
  std::optional<VarValue> Get(std::wstring_view name) const;
  [[nodiscard]] SetVarResult Set(std::wstring_view name, const VarValue& value);
  // Parses text as a value of the variable's type, then sets it.
  [[nodiscard]] SetVarResult SetFromText(std::wstring_view name, std::wstring_view text);
  const std::vector<VarSpec>& specs() const { return specs_; }

  // Value as the host prints it (SETVAR's "<current>": 1, 0.0000, "text").
  static std::wstring Format(const VarValue& value);
  // Short helpers for the host's own code.
  short GetShort(std::wstring_view name, short fallback = 0) const;

 private:
  VarContext& context_;
  std::vector<VarSpec> specs_;
  std::vector<VarValue> session_values_;  // by index of specs_
};

}  // namespace sb::cad::host
