// The server's side of each wire operation (see remote_stub.h).
#include "remote_stub.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "com/connection_point.h"
#include "com/dispatch.h"
#include "remote_connection.h"
#include "remote_marshal.h"

namespace sb::com {

namespace {

template <class I>
HRESULT Face(IUnknown* object, REFIID iid, I** out) {
  return object->QueryInterface(iid, reinterpret_cast<void**>(out));
}

// Each operation: the connection, the call, its object, the reply to fill.
using Operation = void (*)(Connection&, const wire::Request&, IUnknown*, wire::Reply&);

void Bind(Connection& connection, const wire::Request&, IUnknown* object, wire::Reply& reply) {
  reply.result.vt = VT_UNKNOWN;
  reply.result.object = connection.Export(object);
  reply.hr = S_OK;
}

// Only the answer travels: the face is released at once and nothing is exported, so the client
// learns from hr alone whether the object has the interface.
void QueryInterface(Connection&, const wire::Request& request, IUnknown* object, wire::Reply& reply) {
  IUnknown* face = nullptr;
  reply.hr = object->QueryInterface(FromWireGuid(request.iid), reinterpret_cast<void**>(&face));
  if (face) face->Release();
}

void GetTypeInfoCount(Connection&, const wire::Request&, IUnknown* object, wire::Reply& reply) {
  IDispatch* dispatch = nullptr;
  if ((reply.hr = Face(object, IID_IDispatch, &dispatch)) != S_OK) return;
  UINT count = 0;
  reply.hr = dispatch->GetTypeInfoCount(&count);
  // The count travels in the cookie field, which Advise uses for its connection cookie.
  reply.cookie = count;
  dispatch->Release();
}

void GetIDsOfNames(Connection&, const wire::Request& request, IUnknown* object, wire::Reply& reply) {
  IDispatch* dispatch = nullptr;
  if ((reply.hr = Face(object, IID_IDispatch, &dispatch)) != S_OK) return;
  std::vector<std::wstring> names;
  for (const std::string& n : request.names) names.push_back(FromUtf8(n));
  // Pointers are taken only once `names` is complete: a push_back that reallocates moves the
  // strings, and short ones may keep their characters inside the string object.
  std::vector<LPOLESTR> pointers;
  for (std::wstring& n : names) pointers.push_back(n.data());
  // An id the object leaves untouched goes back as DISPID_UNKNOWN. The ids are copied to the reply
  // even when the call fails, so the client can tell which of several names was not found.
  std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
  reply.hr = names.empty() ? S_OK
                           : dispatch->GetIDsOfNames(IID_NULL, pointers.data(), static_cast<UINT>(names.size()),
                                                     request.lcid, ids.data());
  reply.dispids.assign(ids.begin(), ids.end());
  dispatch->Release();
}

// Rebuilds the arguments as VARIANTs, calls the object, then turns exception and result back into
// wire form before freeing what the call left here. Arguments keep their order: request.args[i]
// becomes args[i], with no reversal for DISPPARAMS.
void Invoke(Connection& connection, const wire::Request& request, IUnknown* object, wire::Reply& reply) {
  IDispatch* dispatch = nullptr;
  if ((reply.hr = Face(object, IID_IDispatch, &dispatch)) != S_OK) return;
  // Most calls carry a few arguments: those live on the stack.
  constexpr std::size_t kInlineArgs = 8;
  const std::size_t count = request.args.size();
  VARIANT inline_args[kInlineArgs];
  std::vector<VARIANT> more;
  VARIANT* args = inline_args;
  // Eight arguments still fit inline_args; a ninth moves all of them to the vector.
  if (count > kInlineArgs) {
    more.resize(count);
    args = more.data();
  }
  HRESULT hr = S_OK;
  std::size_t made = 0;
  // `made` also counts an argument that failed: when the one at index 2 fails, made is 3 and
  // indexes 0 to 2 are cleared. FromWire must therefore leave a VARIANT that can be cleared even
  // on failure. Later slots of inline_args were never initialised and must not be cleared.
  for (; made < count && SUCCEEDED(hr); ++made) hr = FromWire(request.args[made], args[made], connection);
  if (FAILED(hr)) {
    for (std::size_t i = 0; i < made; ++i) VariantClear(&args[i]);
    dispatch->Release();
    reply.hr = hr;
    return;
  }
  // DISPPARAMS wants a non-const pointer, although named ids are input only.
  auto* named = const_cast<DISPID*>(request.named.data());
  DISPPARAMS params{count == 0 ? nullptr : args, request.named.empty() ? nullptr : named, static_cast<UINT>(count),
                    static_cast<UINT>(request.named.size())};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO excep{};
  UINT arg_err = 0;
  reply.hr = dispatch->Invoke(request.dispid, IID_NULL, request.lcid, request.flags, &params,
                              request.want_result ? &result : nullptr, &excep, &arg_err);
  reply.arg_err = arg_err;
  if (reply.hr == DISP_E_EXCEPTION) {
    reply.has_excep = true;
    ToWire(excep, reply.excep);
  }
  // Freed whatever hr says, since an object may fill these strings without returning
  // DISP_E_EXCEPTION; a null string is ignored. This has to come after ToWire has read them.
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);
  SysFreeString(excep.bstrHelpFile);
  if (request.want_result) {
    // A result that cannot be converted is emptied, so that no half-filled value goes out. Its
    // error is reported only when the call itself succeeded; otherwise the call's own failure
    // stays in hr.
    if (HRESULT h = ToWire(result, reply.result, connection); FAILED(h)) {
      Reset(reply.result);
      if (SUCCEEDED(reply.hr)) reply.hr = h;
    }
    VariantClear(&result);
  }
  for (std::size_t i = 0; i < count; ++i) VariantClear(&args[i]);
  dispatch->Release();
}

// The point is exported as an object of its own, and the client's later Advise and Unadvise run on
// that object, not on the container.
void FindConnectionPoint(Connection& connection, const wire::Request& request, IUnknown* object,
                         wire::Reply& reply) {
  IConnectionPointContainer* container = nullptr;
  if ((reply.hr = Face(object, IID_IConnectionPointContainer, &container)) != S_OK) return;
  IConnectionPoint* point = nullptr;
  reply.hr = container->FindConnectionPoint(FromWireGuid(request.iid), &point);
  container->Release();
  if (SUCCEEDED(reply.hr) && point) {
    reply.result.vt = VT_UNKNOWN;
    reply.result.object = connection.Export(point);
    point->Release();
  }
}

void Advise(Connection& connection, const wire::Request& request, IUnknown* object, wire::Reply& reply) {
  IConnectionPoint* point = nullptr;
  if ((reply.hr = Face(object, IID_IConnectionPoint, &point)) != S_OK) return;
  IUnknown* sink = nullptr;
  reply.hr = connection.Import(request.args[0].object, false, &sink);
  if (SUCCEEDED(reply.hr)) {
    DWORD cookie = 0;
    // A null sink is refused here and never reaches the object.
    reply.hr = sink ? point->Advise(sink, &cookie) : E_POINTER;
    reply.cookie = cookie;
  }
  // Drops only the reference Import gave us; a point that accepted the sink holds its own until
  // Unadvise.
  if (sink) sink->Release();
  point->Release();
}

void Unadvise(Connection&, const wire::Request& request, IUnknown* object, wire::Reply& reply) {
  IConnectionPoint* point = nullptr;
  if ((reply.hr = Face(object, IID_IConnectionPoint, &point)) != S_OK) return;
  reply.hr = point->Unadvise(request.cookie);
  point->Release();
}

void CreateInstance(Connection& connection, const wire::Request& request, IUnknown* object, wire::Reply& reply) {
  IClassFactory* factory = nullptr;
  if ((reply.hr = Face(object, IID_IClassFactory, &factory)) != S_OK) return;
  IUnknown* made = nullptr;
  // The outer object is always null, so an aggregated object cannot be made over the wire.
  reply.hr = factory->CreateInstance(nullptr, FromWireGuid(request.iid), reinterpret_cast<void**>(&made));
  factory->Release();
  if (SUCCEEDED(reply.hr) && made) {
    reply.result.vt = VT_UNKNOWN;
    reply.result.object = connection.Export(made);
    // The reference from CreateInstance ends here, so the export has to keep the object alive for
    // the client.
    made->Release();
  }
}

// Null for a value outside the enum, which a request may carry; Serve answers that with E_NOTIMPL.
// With no default case, the compiler can warn when a new Op is not handled.
Operation OperationOf(wire::Op op) {
  using wire::Op;
  switch (op) {
    case Op::kBind: return Bind;
    case Op::kQueryInterface: return QueryInterface;
    case Op::kGetTypeInfoCount: return GetTypeInfoCount;
    case Op::kGetIDsOfNames: return GetIDsOfNames;
    case Op::kInvoke: return Invoke;
    case Op::kFindConnectionPoint: return FindConnectionPoint;
    case Op::kAdvise: return Advise;
    case Op::kUnadvise: return Unadvise;
    case Op::kCreateInstance: return CreateInstance;
  }
  return nullptr;
}

}  // namespace

void Serve(Connection& connection, const wire::Request& request, IUnknown* object, wire::Reply& reply) {
  if (Operation operation = OperationOf(request.op)) return operation(connection, request, object, reply);
  reply.hr = E_NOTIMPL;
}

}  // namespace sb::com
