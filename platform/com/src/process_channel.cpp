// The client's side of a connection (see process_channel.h).
#include "process_channel.h"

#include "base/text.h"
#include "remote_connection.h"
#include "remote_marshal.h"

namespace sb::com {

// The peer counts each sending of the object, so the whole received count goes back at once;
// `this` tells the channel from a later one under the same id and owner.
ProcessChannel::~ProcessChannel() { connection_->Forget(id_, owner_, this, received_.load()); }

ProcessChannel::Call::Call(const ProcessChannel& channel, wire::Op op) {
  // Each request names its target by the id the channel holds, since a pointer means nothing in
  // the peer's process.
  request().op = op;
  request().object = channel.id_;
}

// Shared by the calls that answer with an object. A failed exchange returns first, then the peer's
// own failure; only a successful reply has its object imported.
HRESULT ProcessChannel::ObjectCall(Call& call, IUnknown** out) {
  if (HRESULT hr = connection_->Call(call); FAILED(hr)) return hr;
  const wire::Reply& reply = call.reply();
  if (FAILED(reply.hr)) return reply.hr;
  HRESULT hr = connection_->Import(reply.result.object, false, out);
  // Success without an object becomes an error, so callers may use `*out` whenever the result is a
  // success.
  if (SUCCEEDED(hr) && !*out) hr = E_NOINTERFACE;
  return hr;
}

HRESULT ProcessChannel::Invoke(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excep, UINT* arg_err) {
  Call call(*this, wire::Op::kInvoke);
  wire::Request& request = call.request();
  request.dispid = id;
  request.lcid = lcid;
  request.flags = flags;
  request.want_result = result != nullptr;
  request.args.resize(params->cArgs);
  for (UINT i = 0; i < params->cArgs; ++i) {
    // Arguments keep their order in rgvarg, so `i` is already the index the caller expects in
    // `arg_err`. A failure here returns before the request goes out.
    if (HRESULT hr = ToWire(params->rgvarg[i], request.args[i], *connection_); FAILED(hr)) {
      if (arg_err) *arg_err = i;
      return hr;
    }
  }
  request.named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
  if (HRESULT hr = connection_->Call(call); FAILED(hr)) return hr;
  const wire::Reply& reply = call.reply();
  // `excep` is left as the caller set it unless the peer really sent exception details.
  if (reply.hr == DISP_E_EXCEPTION && excep && reply.has_excep) FromWire(reply.excep, *excep);
  // Only these two results blame a particular argument; for others the caller's value stays
  // untouched.
  if (arg_err && (reply.hr == DISP_E_TYPEMISMATCH || reply.hr == DISP_E_PARAMNOTFOUND)) *arg_err = reply.arg_err;
  if (result) {
    // A result that cannot be converted fails a call that otherwise succeeded, but never hides the
    // peer's own error.
    if (HRESULT hr = FromWire(reply.result, *result, *connection_); FAILED(hr) && SUCCEEDED(reply.hr)) return hr;
  }
  return reply.hr;
}

HRESULT ProcessChannel::GetIDsOfNames(LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
  Call call(*this, wire::Op::kGetIDsOfNames);
  call.request().lcid = lcid;
  // A null name travels as empty text rather than being skipped, which keeps each id at the
  // position of its name.
  for (UINT i = 0; i < count; ++i) call.request().names.push_back(ToUtf8(names[i] ? names[i] : L""));
  if (HRESULT hr = connection_->Call(call); FAILED(hr)) return hr;
  const wire::Reply& reply = call.reply();
  // Every slot is filled, even when the peer reports failure: for 3 names and 2 ids returned, the
  // third becomes DISPID_UNKNOWN.
  for (UINT i = 0; i < count; ++i) ids[i] = i < reply.dispids.size() ? reply.dispids[i] : DISPID_UNKNOWN;
  return reply.hr;
}

HRESULT ProcessChannel::GetTypeInfoCount(UINT* count) {
  Call call(*this, wire::Op::kGetTypeInfoCount);
  if (HRESULT hr = connection_->Call(call); FAILED(hr)) return hr;
  *count = call.reply().cookie;
  return call.reply().hr;
}

HRESULT ProcessChannel::Supports(REFIID iid) {
  Call call(*this, wire::Op::kQueryInterface);
  call.request().iid = ToWireGuid(iid);
  if (HRESULT hr = connection_->Call(call); FAILED(hr)) return hr;
  return call.reply().hr;
}

HRESULT ProcessChannel::FindConnectionPoint(REFIID iid, IUnknown** out) {
  Call call(*this, wire::Op::kFindConnectionPoint);
  call.request().iid = ToWireGuid(iid);
  return ObjectCall(call, out);
}

HRESULT ProcessChannel::Advise(IUnknown* sink, DWORD* cookie) {
  Call call(*this, wire::Op::kAdvise);
  wire::Request& request = call.request();
  request.args.resize(1);
  request.args[0].vt = VT_UNKNOWN;
  // The sink goes out as an export of this process, so the peer gets an id through which it can
  // call back.
  request.args[0].object = connection_->Export(sink);
  if (HRESULT hr = connection_->Call(call); FAILED(hr)) return hr;
  *cookie = call.reply().cookie;
  return call.reply().hr;
}

HRESULT ProcessChannel::Unadvise(DWORD cookie) {
  Call call(*this, wire::Op::kUnadvise);
  // The cookie is the one the peer handed out in Advise; it is passed back unchanged.
  call.request().cookie = cookie;
  if (HRESULT hr = connection_->Call(call); FAILED(hr)) return hr;
  return call.reply().hr;
}

HRESULT ProcessChannel::CreateInstance(REFIID iid, IUnknown** out) {
  Call call(*this, wire::Op::kCreateInstance);
  call.request().iid = ToWireGuid(iid);
  return ObjectCall(call, out);
}

// Sends nothing: S_OK means only that the connection is not marked closed, so a later call can
// still fail.
HRESULT ProcessChannel::Ping() { return connection_->closed() ? RPC_S_SERVER_UNAVAILABLE_HR : S_OK; }

}  // namespace sb::com
