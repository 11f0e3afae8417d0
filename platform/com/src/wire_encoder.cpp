// Body encoder for the messages of wire_format.h.
#include <cstring>

#include "com/remote/wire_codec.h"
#include "wire_types.h"

namespace sb::com::wire {
using namespace detail;

namespace {

// Appends to the end of `out`. Each field is one grow of the buffer and a
// copy of its bytes, not a push per byte: in a kept buffer that is a bounds
// check and a store.
class Writer {
 public:
  // Holds a reference, so the buffer must outlive the writer.
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

  void U8(std::uint8_t v) { out_.push_back(v); }
  void U16(std::uint16_t v) { Raw(v); }
  void U32(std::uint32_t v) { Raw(v); }
  void U64(std::uint64_t v) { Raw(v); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void F64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U64(bits);
  }
  // A four-byte length in bytes, then the text without a terminator, as Reader::Text expects.
  void Text(const std::string& s) {
    U32(static_cast<std::uint32_t>(s.size()));
    Append(s.data(), s.size());
  }
  void Bytes(const Guid& g) { Append(g.data(), g.size()); }
  void Ref(const ObjRef& r) {
    U8(static_cast<std::uint8_t>(r.owner));
    // An object without an owner is written with id 0, whatever it holds, because Reader::Ref
    // refuses any other id there.
    U64(r.owner == ObjRef::Owner::kNone ? 0 : r.id);
  }

  // Returns false for a value the wire cannot carry. Bytes written up to that point stay in the
  // buffer.
  bool Val(const Value& v, int depth) {
    U16(v.vt);
    switch (LayoutOf(v.vt)) {
      case Layout::kNone: return true;
      // The narrowing casts keep the low bits, and the reader restores the sign from the type: -1
      // is sent as 0xFF and comes back as -1 for a signed type.
      case Layout::kInt8: U8(static_cast<std::uint8_t>(v.integer)); return true;
      case Layout::kInt16: U16(static_cast<std::uint16_t>(v.integer)); return true;
      case Layout::kInt32: U32(static_cast<std::uint32_t>(v.integer)); return true;
      case Layout::kInt64: U64(static_cast<std::uint64_t>(v.integer)); return true;
      case Layout::kFloat32: F32(static_cast<float>(v.real)); return true;
      case Layout::kFloat64: F64(v.real); return true;
      case Layout::kText: Text(v.text); return true;
      case Layout::kObject: Ref(v.object); return true;
      case Layout::kArray: {
        // The same nesting and dimension limits as in Reader::Val, so an array that passes here is
        // not refused there for its shape.
        if (depth >= kMaxNesting || v.dims.empty() || v.dims.size() > 2) return false;
        std::uint64_t total = 1;
        U8(static_cast<std::uint8_t>(v.dims.size()));
        for (const ArrayDim& d : v.dims) {
          U32(d.count);
          I32(d.lower);
          total *= d.count;
        }
        // The item count is not sent; the reader computes it from the dimensions. A 2 by 3 array
        // must therefore hold exactly 6 items, or the fields after it would be misread.
        if (total != v.items.size()) return false;
        for (const Value& item : v.items)
          if (!Val(item, depth + 1)) return false;
        return true;
      }
      case Layout::kBad: return false;
    }
    return false;
  }

  bool Values(const std::vector<Value>& values) {
    U32(static_cast<std::uint32_t>(values.size()));
    for (const Value& v : values)
      if (!Val(v, 0)) return false;
    return true;
  }
  void Ints(const std::vector<std::int32_t>& values) {
    U32(static_cast<std::uint32_t>(values.size()));
    for (std::int32_t v : values) I32(v);
  }

 private:
  void Append(const void* data, std::size_t size) {
    const std::size_t at = out_.size();
    out_.resize(at + size);
    // An empty text or buffer may come with a null pointer, which memcpy does not allow even for
    // size 0.
    if (size > 0) std::memcpy(out_.data() + at, data, size);
  }
  // Little-endian whatever the machine.
  template <typename T>
  void Raw(T v) {
    std::uint8_t bytes[sizeof(T)];
    // Writes the low byte first by shifting, so 0x1234 becomes 0x34 0x12.
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    Append(bytes, sizeof bytes);
  }
  std::vector<std::uint8_t>& out_;
};

// The order of the writes is the wire layout and must match DecodeRequest. The kind byte goes
// first because Decode reads it to choose the message type.
bool EncodeRequest(Writer& w, const Request& r) {
  w.U8(static_cast<std::uint8_t>(Kind::kRequest));
  w.U32(r.call);
  w.U8(static_cast<std::uint8_t>(r.op));
  w.U64(r.object);
  w.Text(r.name);
  w.Bytes(r.iid);
  w.I32(r.dispid);
  w.U32(r.lcid);
  w.U16(r.flags);
  w.U8(r.want_result ? 1 : 0);
  if (!w.Values(r.args)) return false;
  w.Ints(r.named);
  w.U32(static_cast<std::uint32_t>(r.names.size()));
  for (const std::string& n : r.names) w.Text(n);
  w.U32(r.cookie);
  return true;
}

bool EncodeReply(Writer& w, const Reply& r) {
  w.U8(static_cast<std::uint8_t>(Kind::kReply));
  w.U32(r.call);
  w.I32(r.hr);
  if (!w.Val(r.result, 0)) return false;
  w.U8(r.has_excep ? 1 : 0);
  // The exception fields are present only after a flag of 1; DecodeReply uses the same flag to
  // know whether to read them.
  if (r.has_excep) {
    w.U16(r.excep.wcode);
    w.Text(r.excep.source);
    w.Text(r.excep.description);
    w.Text(r.excep.help_file);
    w.U32(r.excep.help_context);
    w.I32(r.excep.scode);
  }
  w.U32(r.arg_err);
  w.Ints(r.dispids);
  w.U32(r.cookie);
  return true;
}

}  // namespace

// For arrays this covers only the type: Writer::Val can still refuse one for its dimensions,
// nesting or items.
bool IsWireType(std::uint16_t vt) { return LayoutOf(vt) != Layout::kBad; }

namespace {

template <typename Body>
bool EncodeWithin(std::vector<std::uint8_t>& out, Body body) {
  // The buffer may already hold other bytes, so the size limit counts only what this message adds.
  const std::size_t start = out.size();
  Writer w(out);
  // The size is known only after writing. On false the partial or oversized message stays in
  // `out`, and the caller has to discard it.
  return body(w) && out.size() - start <= kMaxMessageBytes;
}

}  // namespace

bool Encode(const Request& message, std::vector<std::uint8_t>& out) {
  return EncodeWithin(out, [&](Writer& w) { return EncodeRequest(w, message); });
}

bool Encode(const Reply& message, std::vector<std::uint8_t>& out) {
  return EncodeWithin(out, [&](Writer& w) { return EncodeReply(w, message); });
}

bool Encode(const Release& message, std::vector<std::uint8_t>& out) {
  return EncodeWithin(out, [&](Writer& w) {
    w.U8(static_cast<std::uint8_t>(Kind::kRelease));
    w.U64(message.object);
    w.U32(message.count);
    return true;
  });
}

bool Encode(const Message& message, std::vector<std::uint8_t>& out) {
  // Calls the overload for the type the variant holds, so the size limit applies here as well.
  return std::visit([&out](const auto& m) { return Encode(m, out); }, message);
}

}  // namespace sb::com::wire
