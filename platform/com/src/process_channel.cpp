// The client's side of a connection (see process_channel.h).
#include "process_channel.h"

#include "base/text.h"
#include "remote_connection.h"
#include "remote_marshal.h"

namespace sb::com {

ProcessChannel::~ProcessChannel() { connection_->Forget(id_, owner_, this, received_.load()); }

wire::Request ProcessChannel::Make(wire::Op op) const {
  wire::Request request;
  request.op = op;
  request.object = id_;
  return request;
}

HRESULT ProcessChannel::ObjectCall(wire::Request& request, IUnknown** out) {
  wire::Reply reply;
  if (HRESULT hr = connection_->Call(request, reply); FAILED(hr)) return hr;
  if (FAILED(reply.hr)) return reply.hr;
  HRESULT hr = connection_->Import(reply.result.object, false, out);
  if (SUCCEEDED(hr) && !*out) hr = E_NOINTERFACE;
  return hr;
}

HRESULT ProcessChannel::Invoke(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* excep, UINT* arg_err) {
  wire::Request request = Make(wire::Op::kInvoke);
  request.dispid = id;
  request.lcid = lcid;
  request.flags = flags;
  request.want_result = result != nullptr;
  request.args.resize(params->cArgs);
  for (UINT i = 0; i < params->cArgs; ++i) {
    if (HRESULT hr = ToWire(params->rgvarg[i], request.args[i], *connection_); FAILED(hr)) {
      if (arg_err) *arg_err = i;
      return hr;
    }
  }
  request.named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
  wire::Reply reply;
  if (HRESULT hr = connection_->Call(request, reply); FAILED(hr)) return hr;
  if (reply.hr == DISP_E_EXCEPTION && excep && reply.has_excep) FromWire(reply.excep, *excep);
  if (arg_err && (reply.hr == DISP_E_TYPEMISMATCH || reply.hr == DISP_E_PARAMNOTFOUND)) *arg_err = reply.arg_err;
  if (result) {
    if (HRESULT hr = FromWire(reply.result, *result, *connection_); FAILED(hr) && SUCCEEDED(reply.hr)) return hr;
  }
  return reply.hr;
}

HRESULT ProcessChannel::GetIDsOfNames(LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
  wire::Request request = Make(wire::Op::kGetIDsOfNames);
  request.lcid = lcid;
  for (UINT i = 0; i < count; ++i) request.names.push_back(ToUtf8(names[i] ? names[i] : L""));
  wire::Reply reply;
  if (HRESULT hr = connection_->Call(request, reply); FAILED(hr)) return hr;
  for (UINT i = 0; i < count; ++i) ids[i] = i < reply.dispids.size() ? reply.dispids[i] : DISPID_UNKNOWN;
  return reply.hr;
}

HRESULT ProcessChannel::GetTypeInfoCount(UINT* count) {
  wire::Request request = Make(wire::Op::kGetTypeInfoCount);
  wire::Reply reply;
  if (HRESULT hr = connection_->Call(request, reply); FAILED(hr)) return hr;
  *count = reply.cookie;
  return reply.hr;
}

HRESULT ProcessChannel::Supports(REFIID iid) {
  wire::Request request = Make(wire::Op::kQueryInterface);
  request.iid = ToWireGuid(iid);
  wire::Reply reply;
  if (HRESULT hr = connection_->Call(request, reply); FAILED(hr)) return hr;
  return reply.hr;
}

HRESULT ProcessChannel::FindConnectionPoint(REFIID iid, IUnknown** out) {
  wire::Request request = Make(wire::Op::kFindConnectionPoint);
  request.iid = ToWireGuid(iid);
  return ObjectCall(request, out);
}

HRESULT ProcessChannel::Advise(IUnknown* sink, DWORD* cookie) {
  wire::Request request = Make(wire::Op::kAdvise);
  request.args.resize(1);
  request.args[0].vt = VT_UNKNOWN;
  request.args[0].object = connection_->Export(sink);
  wire::Reply reply;
  if (HRESULT hr = connection_->Call(request, reply); FAILED(hr)) return hr;
  *cookie = reply.cookie;
  return reply.hr;
}

HRESULT ProcessChannel::Unadvise(DWORD cookie) {
  wire::Request request = Make(wire::Op::kUnadvise);
  request.cookie = cookie;
  wire::Reply reply;
  if (HRESULT hr = connection_->Call(request, reply); FAILED(hr)) return hr;
  return reply.hr;
}

HRESULT ProcessChannel::CreateInstance(REFIID iid, IUnknown** out) {
  wire::Request request = Make(wire::Op::kCreateInstance);
  request.iid = ToWireGuid(iid);
  return ObjectCall(request, out);
}

HRESULT ProcessChannel::Ping() { return connection_->closed() ? RPC_S_SERVER_UNAVAILABLE_HR : S_OK; }

}  // namespace sb::com
