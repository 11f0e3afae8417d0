// Body decoder for the messages of wire_format.h. Input comes from another
// process and is not trusted: see wire_codec.h.
#include <cstring>

#include "base/text.h"
#include "com/remote/wire_codec.h"
#include "wire_types.h"

namespace sb::com::wire {
using namespace detail;

namespace {

// A cursor over bytes it does not own, which must outlive it. The first failure sticks: later
// integer reads return 0 and consume nothing, so callers may read several fields and test failed()
// once. A count is the exception and must be checked before it sizes anything.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

  bool failed() const { return why_ != nullptr; }
  const char* why() const { return why_; }
  std::size_t left() const { return in_.size() - pos_; }
  // Keeps the first reason, which is the one nearest the cause. Only the pointer is stored, so
  // pass literals. Returns false so that callers can return the call itself.
  bool Fail(const char* why) {
    if (!why_) why_ = why;
    return false;
  }

  std::uint8_t U8() { return static_cast<std::uint8_t>(Raw(1)); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Raw(2)); }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Raw(4)); }
  std::uint64_t U64() { return Raw(8); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  double F32() {
    std::uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  double F64() {
    std::uint64_t bits = U64();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  // Into `out`, which keeps its room.
  void Text(std::string& out) {
    out.clear();
    std::uint32_t n = U32();
    if (failed()) return;
    // Checked before the copy, so an announced length cannot read past the input or allocate more
    // than the message holds.
    if (n > left()) {
      Fail("text longer than the message");
      return;
    }
    out.assign(reinterpret_cast<const char*>(in_.data() + pos_), n);
    pos_ += n;
  }
  Guid Bytes() {
    Guid g{};
    if (left() < g.size()) {
      Fail("message ends inside a GUID");
      return g;
    }
    // The GUID is taken as raw bytes, in the order Writer::Bytes appended them, with no byte
    // swapping.
    std::memcpy(g.data(), in_.data() + pos_, g.size());
    pos_ += g.size();
    return g;
  }
  ObjRef Ref() {
    ObjRef r;
    std::uint8_t owner = U8();
    r.id = U64();
    if (owner > static_cast<std::uint8_t>(ObjRef::Owner::kReceiver)) Fail("unknown object owner");
    r.owner = static_cast<ObjRef::Owner>(owner);
    // An object has no owner exactly when its id is zero; both mismatches are refused.
    if (r.owner == ObjRef::Owner::kNone && r.id != 0) Fail("null object with an id");
    if (r.owner != ObjRef::Owner::kNone && r.id == 0) Fail("object without an id");
    return r;
  }

  // Every value takes at least two bytes (its type), which bounds how many a
  // count can honestly announce. Decoded over what `v` held before: a text
  // keeps its room, and so do an array's items for the next array.
  bool Val(Value& v, int depth) {
    v.vt = U16();
    v.integer = 0;
    v.real = 0;
    v.object = {};
    v.text.clear();
    // Only an array keeps the old dims and items here, so that resize below can reuse the items.
    // Other types must drop them, or leftovers from an earlier message would show through.
    if (LayoutOf(v.vt) != Layout::kArray) {
      v.dims.clear();
      v.items.clear();
    }
    if (failed()) return false;
    const bool is_signed = IsSigned(v.vt);
    switch (LayoutOf(v.vt)) {
      case Layout::kNone: return true;
      case Layout::kInt8: {
        std::uint8_t b = U8();
        // Sign extension depends on the type: byte 0xFF becomes -1 for a signed type and 255 for
        // an unsigned one.
        v.integer = is_signed ? static_cast<std::int8_t>(b) : b;
        break;
      }
      case Layout::kInt16: {
        std::uint16_t b = U16();
        v.integer = is_signed ? static_cast<std::int16_t>(b) : b;
        break;
      }
      case Layout::kInt32: {
        std::uint32_t b = U32();
        v.integer = is_signed ? static_cast<std::int32_t>(b) : static_cast<std::int64_t>(b);
        break;
      }
      case Layout::kInt64: v.integer = static_cast<std::int64_t>(U64()); break;
      case Layout::kFloat32: v.real = F32(); break;
      case Layout::kFloat64: v.real = F64(); break;
      case Layout::kText: Text(v.text); break;
      case Layout::kObject: v.object = Ref(); break;
      case Layout::kArray: {
        // Bounds the recursion, since an item may itself be an array. Top-level values start at
        // depth 0.
        if (depth >= kMaxNesting) return Fail("arrays nested too deep");
        std::uint8_t ndims = U8();
        if (ndims < 1 || ndims > 2) return Fail("array must have one or two dimensions");
        std::uint64_t total = 1;
        v.dims.clear();
        for (int i = 0; i < ndims && !failed(); ++i) {
          ArrayDim d;
          d.count = U32();
          d.lower = I32();
          total *= d.count;
          // Tested after each dimension, so an oversized first count is refused before the second
          // multiplies it. With 1000 bytes left at most 500 items pass. A zero count is allowed
          // and gives an empty array.
          if (total > left() / 2) return Fail("array larger than the message");
          v.dims.push_back(d);
        }
        if (failed()) return false;
        v.items.resize(static_cast<std::size_t>(total));
        for (Value& item : v.items)
          if (!Val(item, depth + 1)) return false;
        break;
      }
      case Layout::kBad: return Fail("variant type the wire does not carry");
    }
    return !failed();
  }

  // Reuses the elements already in `out`. When it returns false, `out` may hold a mix of new and
  // earlier values.
  bool Values(std::vector<Value>& out) {
    std::uint32_t n = U32();
    if (failed()) return false;
    if (n > left() / 2) return Fail("more values than the message holds");
    out.resize(n);
    for (Value& v : out)
      if (!Val(v, 0)) return false;
    return true;
  }
  bool Ints(std::vector<std::int32_t>& out) {
    std::uint32_t n = U32();
    if (failed()) return false;
    // Each integer takes four bytes, so this bounds the resize by the real message size.
    if (n > left() / 4) return Fail("more integers than the message holds");
    out.resize(n);
    for (std::int32_t& v : out) v = I32();
    return !failed();
  }

 private:
  std::uint64_t Raw(int bytes) {
    if (failed()) return 0;
    // A read is all or nothing: when too few bytes are left, the position does not move.
    if (left() < static_cast<std::size_t>(bytes)) {
      Fail("message ends early");
      return 0;
    }
    std::uint64_t v = 0;
    // The lowest byte comes first, so 0x34 0x12 reads as 0x1234 on every machine.
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(in_[pos_ + i]) << (8 * i);
    pos_ += bytes;
    return v;
  }

  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  const char* why_ = nullptr;
};

// Reads the fields in the order EncodeRequest writes them after the kind byte; the two must change
// together. On failure `q` is left partly overwritten, and the reason stays in the reader.
void DecodeRequest(Reader& r, Request& q) {
  q.call = r.U32();
  std::uint8_t op = r.U8();
  // Checked before the cast, so that q.op receives only values from 1 to kLastOp.
  if (op < 1 || op > kLastOp) {
    r.Fail("unknown operation");
    return;
  }
  q.op = static_cast<Op>(op);
  q.object = r.U64();
  r.Text(q.name);
  q.iid = r.Bytes();
  q.dispid = r.I32();
  q.lcid = r.U32();
  q.flags = r.U16();
  std::uint8_t want = r.U8();
  if (want > 1) r.Fail("bad flag byte");
  q.want_result = want == 1;
  if (!r.Values(q.args)) return;
  if (!r.Ints(q.named)) return;
  if (q.named.size() > q.args.size()) r.Fail("more named arguments than arguments");
  std::uint32_t names = r.U32();
  if (r.failed()) return;
  // Each name takes at least its four-byte length, even when empty.
  if (names > r.left() / 4) {
    r.Fail("more names than the message holds");
    return;
  }
  q.names.resize(names);
  for (std::string& n : q.names) r.Text(n);
  q.cookie = r.U32();
  if (q.op == Op::kAdvise && q.args.size() != 1) r.Fail("advise needs exactly one sink");
}

void DecodeReply(Reader& r, Reply& p) {
  p.call = r.U32();
  p.hr = r.I32();
  if (!r.Val(p.result, 0)) return;
  std::uint8_t has = r.U8();
  if (has > 1) r.Fail("bad flag byte");
  p.has_excep = has == 1;
  if (p.has_excep) {
    p.excep.wcode = r.U16();
    r.Text(p.excep.source);
    r.Text(p.excep.description);
    r.Text(p.excep.help_file);
    p.excep.help_context = r.U32();
    p.excep.scode = r.I32();
  } else {
    // The reply object may be reused, so an exception from an earlier message must be cleared.
    p.excep = ExcepInfo{};
  }
  p.arg_err = r.U32();
  if (!r.Ints(p.dispids)) return;
  p.cookie = r.U32();
}

}  // namespace

// Fills only the member of `into` that matches the kind and leaves the others as they were. After
// an error the contents must not be used, since decoding writes in place.
Status Decode(std::span<const std::uint8_t> body, Inbox& into) {
  auto refusal = [](const char* why) { return Status::Error(FromUtf8(why)); };
  if (body.size() > kMaxMessageBytes) return refusal("message too large");
  Reader r(body);
  switch (static_cast<Kind>(r.U8())) {
    case Kind::kRequest:
      into.kind = Inbox::Kind::kRequest;
      DecodeRequest(r, into.request);
      break;
    case Kind::kReply:
      into.kind = Inbox::Kind::kReply;
      DecodeReply(r, into.reply);
      break;
    case Kind::kRelease:
      into.kind = Inbox::Kind::kRelease;
      into.release.object = r.U64();
      into.release.count = r.U32();
      break;
    // An empty body can also end up here, because the kind byte could not be read; that reason is
    // then reported instead.
    default: return refusal(r.failed() ? r.why() : "unknown message kind");
  }
  if (r.failed()) return refusal(r.why());
  // The message must be used up exactly, so extra fields at the end are refused rather than
  // ignored.
  if (r.left() != 0) return refusal("bytes after the end of the message");
  return Status::Ok();
}

// Decodes into a fresh Inbox and moves the result out, so it gains nothing from kept buffers as
// the other overload does.
Result<Message> Decode(std::span<const std::uint8_t> body) {
  Inbox inbox;
  if (Status s = Decode(body, inbox); !s) return s;
  switch (inbox.kind) {
    case Inbox::Kind::kRequest: return Message(std::move(inbox.request));
    case Inbox::Kind::kReply: return Message(std::move(inbox.reply));
    case Inbox::Kind::kRelease: break;
  }
  return Message(inbox.release);
}

}  // namespace sb::com::wire
