/*
 * Checks how system variables are read, set and printed. SysVars looks a name up without regard to
 * case, checks type and range, and then keeps the value itself or passes it to a VarContext,
 * depending on the kind of variable. The context here is a fake, so a test can look into the
 * drawing's header or take the drawing away.
 */
#include "cad/host/sysvars.h"

#include <gtest/gtest.h>

#include <map>

namespace sb::cad::host {
namespace {

// Stands in for the open drawing with a plain map keyed by the variable's header name.
class FakeContext : public VarContext {
 public:
  std::map<std::wstring, VarValue> header;
  bool has_drawing = true;
  std::optional<VarValue> DrawingValue(const VarSpec& spec) const override {
    if (!has_drawing) return std::nullopt;
    auto it = header.find(spec.header);
    // An absent entry gives no value, which makes SysVars fall back to the default.
    if (it == header.end()) return std::nullopt;
    return it->second;
  }
  bool SetDrawingValue(const VarSpec& spec, const VarValue& value) override {
    if (!has_drawing) return false;
    header[spec.header] = value;
    return true;
  }
  std::optional<VarValue> ComputedValue(const VarSpec& spec) const override {
    if (spec.name == L"DWGNAME") return std::wstring(L"a.dxf");
    return std::nullopt;
  }
  bool SetComputedValue(const VarSpec&, const VarValue&) override { return false; }
};

TEST(SysVars, SessionDrawingAndComputedValues) {
  FakeContext ctx;
  SysVars vars(ctx);
  EXPECT_EQ(vars.GetShort(L"cmdecho"), 1);
  EXPECT_EQ(vars.Set(L"CmdEcho", short(0)), SetVarResult::Ok);
  EXPECT_EQ(vars.GetShort(L"CMDECHO"), 0);

  // Drawing variables live in the header; unset ones answer their default.
  EXPECT_EQ(vars.GetShort(L"LUPREC"), 4);
  EXPECT_EQ(vars.Set(L"LUPREC", short(2)), SetVarResult::Ok);
  EXPECT_EQ(std::get<short>(ctx.header.at(L"$LUPREC")), 2);
  // Written behind the back of SysVars: the new value shows at once, so drawing variables are not
  // cached.
  ctx.header[L"$LUNITS"] = short(4);
  EXPECT_EQ(vars.GetShort(L"LUNITS"), 4);

  EXPECT_EQ(std::get<std::wstring>(*vars.Get(L"DWGNAME")), L"a.dxf");
  EXPECT_EQ(vars.Set(L"DWGNAME", std::wstring(L"b")), SetVarResult::ReadOnly);
}

TEST(SysVars, RefusesWrongTypesRangesAndNames) {
  FakeContext ctx;
  SysVars vars(ctx);
  EXPECT_EQ(vars.Set(L"NOSUCH", short(1)), SetVarResult::Unknown);
  EXPECT_EQ(vars.Set(L"CMDECHO", short(2)), SetVarResult::OutOfRange);
  EXPECT_EQ(vars.Set(L"CMDECHO", std::wstring(L"1")), SetVarResult::WrongType);
  EXPECT_EQ(vars.Set(L"LUNITS", short(0)), SetVarResult::OutOfRange);
  EXPECT_EQ(vars.SetFromText(L"LUPREC", L"x"), SetVarResult::WrongType);
  EXPECT_EQ(vars.SetFromText(L"LUPREC", L"3"), SetVarResult::Ok);
  EXPECT_EQ(vars.SetFromText(L"ANGBASE", L"1.5"), SetVarResult::Ok);
  EXPECT_EQ(vars.Set(L"ANGBASE", short(2)), SetVarResult::Ok);  // an integer is a real too
  EXPECT_DOUBLE_EQ(std::get<double>(*vars.Get(L"ANGBASE")), 2.0);
  // The type and range rules still apply, but the context now turns the write down, and Set
  // reports that as Refused.
  ctx.has_drawing = false;
  EXPECT_EQ(vars.Set(L"LUPREC", short(1)), SetVarResult::Refused);
  EXPECT_EQ(SysVars::Format(short(3)), L"3");
  EXPECT_EQ(SysVars::Format(1.5), L"1.5000");
  EXPECT_EQ(SysVars::Format(std::wstring(L"0")), L"\"0\"");
}

}  // namespace
}  // namespace sb::cad::host
