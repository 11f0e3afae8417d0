#pragma once
// The client's side: the channel of a proxy for an object of the peer
// process, each call a request on its connection.
#include <atomic>
#include <cstdint>
#include <memory>

#include "com/remote/wire_format.h"
#include "proxy.h"
#include "remote_connection.h"

namespace sb::com {

class Apartment;

class ProcessChannel final : public ObjectChannel {
 public:
  ProcessChannel(std::shared_ptr<Connection> connection, std::uint64_t id, const Apartment* owner)
      : connection_(std::move(connection)), id_(id), owner_(owner) {}
  ~ProcessChannel() override;

  Connection& connection() const { return *connection_; }
  std::uint64_t id() const { return id_; }

  HRESULT Invoke(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* arg_err) override;
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT Supports(REFIID iid) override;
  HRESULT FindConnectionPoint(REFIID iid, IUnknown** out) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT CreateInstance(REFIID iid, IUnknown** out) override;
  HRESULT Ping() override;

 private:
  friend class Connection;
  // A call of `op` on this channel's object.
  struct Call : Connection::OutgoingCall {
    Call(const ProcessChannel& channel, wire::Op op);
  };
  HRESULT ObjectCall(Call& call, IUnknown** out);

  std::shared_ptr<Connection> connection_;
  const std::uint64_t id_;
  const Apartment* owner_;
  std::atomic<std::uint32_t> received_{1};
};

}  // namespace sb::com
