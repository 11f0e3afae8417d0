// The wire's message bodies: what is encoded comes back equal, and malformed
// bodies are refused with a reason instead of being half-read.
#include <gtest/gtest.h>

#include "base/text.h"
#include "com/remote/wire_codec.h"

namespace sb::com::wire {
namespace {

Value Int(std::uint16_t vt, std::int64_t v) {
  Value x;
  x.vt = vt;
  x.integer = v;
  return x;
}
Value Real(std::uint16_t vt, double v) {
  Value x;
  x.vt = vt;
  x.real = v;
  return x;
}
Value Text(std::string s) {
  Value x;
  x.vt = 8;
  x.text = std::move(s);
  return x;
}
Value Object(ObjRef::Owner owner, std::uint64_t id) {
  Value x;
  x.vt = 9;
  x.object = {owner, id};
  return x;
}

// A block of cells: 2 rows by 3 columns, first dimension fastest.
Value Block() {
  Value a;
  a.vt = 0x200C;
  a.dims = {{2, 1}, {3, 1}};
  a.items = {Text("a"), Int(3, 1), Real(5, 2.5), Value{}, Text("\xC3\xA9t\xC3\xA9"), Int(11, -1)};
  return a;
}

std::vector<std::uint8_t> Body(const Message& m) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(Encode(m, out));
  return out;
}

// One message of each kind and shape.
std::vector<Message> EveryKind() {
  Request call;
  call.call = 7;
  call.op = Op::kInvoke;
  call.object = 0x1122334455667788ull;
  call.dispid = -3;  // DISPID_PROPERTYPUT as a named argument below
  call.lcid = 1033;
  call.flags = 4;
  call.want_result = true;
  call.args = {Int(2, -2), Int(3, -100000), Real(4, 1.5), Real(5, -0.125), Int(6, 123456789012345),
               Real(7, 45000.5), Text(std::string("with\0nul", 8)), Object(ObjRef::Owner::kSender, 9),
               Int(10, static_cast<std::int32_t>(0x80020004)), Int(11, -1), Object(ObjRef::Owner::kNone, 0),
               Int(16, -5), Int(17, 250), Int(18, 65535), Int(19, 4294967295ll), Int(20, -7), Int(21, 7),
               Int(22, -9), Int(23, 9), Value{0, 0, 0, {}, {}, {}, {}}, Int(1, 0), Block()};
  call.named = {-3};

  Request bind;
  bind.op = Op::kBind;
  bind.name = "class:{00024500-0000-0000-C000-000000000046}";
  Request qi;
  qi.op = Op::kQueryInterface;
  qi.iid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Request names;
  names.op = Op::kGetIDsOfNames;
  names.names = {"Visible", "Workbooks"};
  Request advise;
  advise.op = Op::kAdvise;
  advise.args = {Object(ObjRef::Owner::kSender, 3)};
  Request unadvise;
  unadvise.op = Op::kUnadvise;
  unadvise.cookie = 0xFEFEFEFE;

  Reply reply;
  reply.call = 7;
  reply.hr = static_cast<std::int32_t>(0x80020009);
  reply.result = Block();
  reply.has_excep = true;
  reply.excep = {0, "Sheet", "The name is already taken.", "help.chm", 12, static_cast<std::int32_t>(0x800A03EC)};
  reply.arg_err = 2;
  reply.dispids = {0x22E, 0x23C};
  reply.cookie = 5;

  return {call, bind, qi, names, advise, unadvise, reply, Release{42, 3}};
}

TEST(WireCodec, EveryKindOfMessageComesBackEqual) {
  for (const Message& m : EveryKind()) {
    auto back = Decode(Body(m));
    ASSERT_TRUE(back) << ToUtf8(back.message());
    EXPECT_EQ(*back, m);
  }
}

// A connection decodes each message over the last one: nothing of an earlier
// message (a longer argument list, an array where a text is now, an
// exception) may show through.
TEST(WireCodec, OneInboxDecodesARunAsFreshDecodesDo) {
  std::vector<Message> run = EveryKind();
  const std::vector<Message> forward = run;
  run.insert(run.end(), forward.rbegin(), forward.rend());
  Reply plain;  // after the reply with an exception and an array result
  plain.call = 8;
  plain.result = Int(3, 42);
  run.push_back(plain);
  Inbox inbox;
  for (const Message& m : run) {
    ASSERT_TRUE(Decode(Body(m), inbox));
    switch (inbox.kind) {
      case Inbox::Kind::kRequest: EXPECT_EQ(Message(inbox.request), m); break;
      case Inbox::Kind::kReply: EXPECT_EQ(Message(inbox.reply), m); break;
      case Inbox::Kind::kRelease: EXPECT_EQ(Message(inbox.release), m); break;
    }
  }
}

TEST(WireCodec, EncoderRefusesWhatTheWireCannotCarry) {
  std::vector<std::uint8_t> out;
  Request r;
  r.args = {Int(14, 0)};  // VT_DECIMAL
  EXPECT_FALSE(Encode(r, out));

  Value deep = Block();
  for (int i = 0; i < kMaxNesting; ++i) {
    Value outer;
    outer.vt = 0x200C;
    outer.dims = {{1, 0}};
    outer.items = {deep};
    deep = outer;
  }
  r.args = {deep};
  EXPECT_FALSE(Encode(r, out));

  Value wrong = Block();
  wrong.items.pop_back();  // fewer items than the bounds say
  r.args = {wrong};
  EXPECT_FALSE(Encode(r, out));
}

TEST(WireCodec, MalformedBodiesAreRefusedWithAReason) {
  Request call;
  call.args = {Block(), Text("abc")};
  const std::vector<std::uint8_t> good = Body(call);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> body;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"unknown kind", {9}});
  for (std::size_t cut : {std::size_t{1}, std::size_t{5}, good.size() / 2, good.size() - 1})
    cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + cut)});
  {
    auto b = good;
    b.push_back(0);
    cases.push_back({"trailing byte", b});
  }
  {
    auto b = good;
    b[5] = 99;  // operation byte after kind (1) and call id (4)
    cases.push_back({"unknown operation", b});
  }
  {
    // A reply whose result claims a 65535 x 65535 array in a few bytes.
    std::vector<std::uint8_t> b = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0x0C, 0x20, 2,
                                   0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    cases.push_back({"array larger than the message", b});
  }
  {
    // A reply whose result is a text claiming 4 GB.
    std::vector<std::uint8_t> b = {2, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'x'};
    cases.push_back({"text longer than the message", b});
  }
  {
    // A reply whose result has variant type VT_DECIMAL.
    std::vector<std::uint8_t> b = {2, 0, 0, 0, 0, 0, 0, 0, 0, 14, 0};
    cases.push_back({"unknown variant type", b});
  }
  {
    // A reply whose result is an object owned by nobody but with an id.
    std::vector<std::uint8_t> b = {2, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    cases.push_back({"null object with an id", b});
  }
  {
    // Encode refuses this, so the body is built by hand: one level of
    // one-element arrays more than allowed.
    std::vector<std::uint8_t> b = {2, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i <= kMaxNesting; ++i) {
      const std::uint8_t level[] = {0x0C, 0x20, 1, 1, 0, 0, 0, 0, 0, 0, 0};
      b.insert(b.end(), std::begin(level), std::end(level));
    }
    cases.push_back({"nested too deep", b});
  }
  for (const Case& c : cases) {
    auto back = Decode(c.body);
    EXPECT_FALSE(back) << c.what;
    EXPECT_FALSE(back.message().empty()) << c.what;
  }
}

}  // namespace
}  // namespace sb::com::wire
