#pragma once
// The messages that carry calls between processes, as plain values.
//
// A message on the socket is a frame: a 32-bit little-endian body length, then
// the body. Bodies are at most kMaxMessageBytes; a longer one is malformed and
// the receiver drops the connection that sent it. The body starts with a kind
// byte; every integer is little-endian; texts are UTF-8 with a 32-bit byte
// count (BSTRs travel as UTF-8; a null BSTR and an empty one are the same).
//
// These types know nothing about COM memory (BSTR, SAFEARRAY, interface
// pointers): the decoder builds only owned C++ values, so a hostile peer can
// at worst make it refuse a message. Turning them into VARIANTs and proxies is
// the marshalling layer's business.
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace sb::com::wire {

inline constexpr std::uint32_t kMaxMessageBytes = 16u << 20;
// Arrays may hold variants that hold arrays, but not without end.
inline constexpr int kMaxNesting = 4;

// An object reference. kSender: an object that lives with the sender of the
// message, known to the receiver by this id from now on. kReceiver: one of the
// receiver's own objects coming home (the sender holds a proxy to it).
struct ObjRef {
  enum class Owner : std::uint8_t { kNone = 0, kSender = 1, kReceiver = 2 };
  Owner owner = Owner::kNone;
  std::uint64_t id = 0;
  friend bool operator==(const ObjRef&, const ObjRef&) = default;
};

struct ArrayDim {
  std::uint32_t count = 0;
  std::int32_t lower = 0;
  friend bool operator==(const ArrayDim&, const ArrayDim&) = default;
};

// One VARIANT. `vt` is the VARTYPE; which member carries the value:
//   integer: VT_I1..VT_UI8, VT_INT, VT_UINT, VT_BOOL, VT_ERROR, VT_CY (raw 64 bits)
//   real:    VT_R4, VT_R8, VT_DATE
//   text:    VT_BSTR
//   object:  VT_DISPATCH, VT_UNKNOWN (owner kNone for a null pointer)
//   dims + items: VT_ARRAY|VT_VARIANT, first dimension first, items in the
//            array's memory order (first dimension varies fastest).
struct Value {
  std::uint16_t vt = 0;
  std::int64_t integer = 0;
  double real = 0;
  std::string text;
  ObjRef object;
  std::vector<ArrayDim> dims;
  std::vector<Value> items;
  friend bool operator==(const Value&, const Value&) = default;
};

enum class Op : std::uint8_t {
  kBind = 1,                 // name -> object of a server (class object, running object)
  kQueryInterface = 2,       // iid -> object (the same identity)
  kInvoke = 3,               // IDispatch::Invoke
  kGetIDsOfNames = 4,        // names -> dispids
  kFindConnectionPoint = 5,  // iid -> connection point object
  kAdvise = 6,               // args[0]: the sink -> cookie
  kUnadvise = 7,             // cookie
  kGetTypeInfoCount = 8,     // -> cookie holds the count
  kCreateInstance = 9,       // IClassFactory::CreateInstance: iid -> object
};
inline constexpr std::uint8_t kLastOp = 9;

using Guid = std::array<std::uint8_t, 16>;  // a GUID in its in-memory byte order

struct Request {
  std::uint32_t call = 0;    // matches the reply; chosen by the caller
  Op op = Op::kInvoke;
  std::uint64_t object = 0;  // the receiver's object the call is for (0 for kBind)
  std::string name;          // kBind
  Guid iid{};                // kQueryInterface, kFindConnectionPoint, kCreateInstance
  std::int32_t dispid = 0;   // kInvoke
  std::uint32_t lcid = 0;
  std::uint16_t flags = 0;   // DISPATCH_METHOD, DISPATCH_PROPERTYGET ...
  bool want_result = false;
  std::vector<Value> args;           // kInvoke: rgvarg as given (last argument first); kAdvise: the sink
  std::vector<std::int32_t> named;   // kInvoke: rgdispidNamedArgs
  std::vector<std::string> names;    // kGetIDsOfNames
  std::uint32_t cookie = 0;          // kUnadvise
  friend bool operator==(const Request&, const Request&) = default;
};

struct ExcepInfo {
  std::uint16_t wcode = 0;
  std::string source;
  std::string description;
  std::string help_file;
  std::uint32_t help_context = 0;
  std::int32_t scode = 0;
  friend bool operator==(const ExcepInfo&, const ExcepInfo&) = default;
};

struct Reply {
  std::uint32_t call = 0;
  std::int32_t hr = 0;
  Value result;                     // Invoke's result; the object of Bind, QI, FindConnectionPoint
  bool has_excep = false;           // Invoke answered DISP_E_EXCEPTION with this
  ExcepInfo excep;
  std::uint32_t arg_err = 0;        // Invoke's puArgErr
  std::vector<std::int32_t> dispids;  // GetIDsOfNames
  std::uint32_t cookie = 0;         // Advise; GetTypeInfoCount
  friend bool operator==(const Reply&, const Reply&) = default;
};

// One-way: the sender dropped `count` references it had received to `object`.
struct Release {
  std::uint64_t object = 0;
  std::uint32_t count = 0;
  friend bool operator==(const Release&, const Release&) = default;
};

using Message = std::variant<Request, Reply, Release>;

// Back to a fresh value of its type, keeping the room of its texts and lists
// for the next message made in it.
inline void Reset(Value& v) {
  v.vt = 0;
  v.integer = 0;
  v.real = 0;
  v.text.clear();
  v.object = {};
  v.dims.clear();
  v.items.clear();
}
inline void Reset(Request& r) {
  r.call = 0;
  r.op = Op::kInvoke;
  r.object = 0;
  r.name.clear();
  r.iid = {};
  r.dispid = 0;
  r.lcid = 0;
  r.flags = 0;
  r.want_result = false;
  r.args.clear();
  r.named.clear();
  r.names.clear();
  r.cookie = 0;
}
inline void Reset(Reply& r) {
  r.call = 0;
  r.hr = 0;
  Reset(r.result);
  r.has_excep = false;
  r.excep.wcode = 0;
  r.excep.source.clear();
  r.excep.description.clear();
  r.excep.help_file.clear();
  r.excep.help_context = 0;
  r.excep.scode = 0;
  r.arg_err = 0;
  r.dispids.clear();
  r.cookie = 0;
}

}  // namespace sb::com::wire
