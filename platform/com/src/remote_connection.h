#pragma once
// One connection between this process and another, used in both
// directions: calls we make and their replies, calls the peer makes into
// our objects, and the reference counts of the objects each side holds of
// the other's (see object_table.h). The frames go through a FrameChannel;
// each call the peer makes is answered by the stub (remote_stub.h); our
// proxies of the peer's objects call through a ProcessChannel.
//
// When the connection closes (the peer ended or sent a malformed message)
// every export is let go and every proxy of the peer's objects answers
// RPC_S_SERVER_UNAVAILABLE_HR.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apartment_internal.h"
#include "com/remote/wire_format.h"
#include "com/remote/wire_socket.h"
#include "frame_channel.h"
#include "kept_per_thread.h"
#include "object_table.h"

namespace sb::com {

class ProcessChannel;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // Takes a connected socket and starts serving it. `dialled`: we connected
  // (a client), so the connection closes once nothing crosses it any more.
  static std::shared_ptr<Connection> Start(wire::UniqueFd fd, bool dialled);
  // The connection to the server listening at `socket`, reused while open.
  // Null when nobody (of this user) listens there.
  static std::shared_ptr<Connection> To(const std::filesystem::path& socket);

  ~Connection();

  struct Pending;
  // The request and the reply of one call the calling thread makes, kept by
  // the thread from one call to the next (see kept_per_thread.h), so that a
  // call allocates nothing. The request comes reset.
  class OutgoingCall {
   public:
    OutgoingCall();
    ~OutgoingCall();
    wire::Request& request();
    const wire::Reply& reply() const;

   private:
    friend class Connection;
    KeptPerThread<Pending> pending_;
  };

  // Sends the call's request and waits for its reply, serving the calling
  // apartment meanwhile. S_OK when a reply came (its own HRESULT is in
  // `reply().hr`); RPC_S_SERVER_UNAVAILABLE_HR when the connection is or
  // goes down.
  HRESULT Call(OutgoingCall& call);

  // The wire form of `object` (which the calling apartment may use) for the
  // peer: one of the peer's own objects coming home, or an export of ours.
  wire::ObjRef Export(IUnknown* object);
  // The object a reference names, for use in the calling apartment
  // (AddRef'ed; null for a null reference). E_INVALIDARG for an id that
  // names none of our exports.
  HRESULT Import(const wire::ObjRef& ref, bool as_dispatch, IUnknown** out);

  // Closes the connection if we dialled it and nothing crosses it any more.
  void CloseIfIdle();
  bool closed() const;

 private:
  friend class ProcessChannel;
  enum class ReadResult { kNothing, kHandled, kGone };
  using Clock = std::chrono::steady_clock;
  // A call the lingering thread runs itself (see Dispatch).
  struct HereCall {
    wire::Request request;
    std::shared_ptr<KeptRef> target;
  };

  Connection(wire::UniqueFd fd, bool dialled);
  void ReadLoop();
  // After answering a call, the serving thread reads the next message for a
  // moment itself: calls come in runs, and this spares the next one two
  // wake-ups. Ends at once when work for this apartment comes in.
  void Linger();
  // Reads and handles one message when one arrives within `timeout_ms` and
  // nobody else is reading; kGone when the connection must close. `here`:
  // the calling thread lingers and takes a call for its own apartment into
  // it, to run it itself (see Dispatch).
  ReadResult ReadIfReady(int timeout_ms, HereCall* here = nullptr);
  [[nodiscard]] bool HandleFrame(const std::vector<std::uint8_t>& body, HereCall* here);
  void Close();
  // Hands a call to its object's apartment; `here` as for ReadIfReady.
  // `request` may be left empty.
  void Dispatch(wire::Request& request, HereCall* here);
  // Whether the server's admission (server_busy.h) lets the peer's call of
  // kind `op` through.
  bool Admitted(wire::Op op);
  // Takes a waiting call off the list; false when it is not there (a
  // closing connection took the list).
  bool UnlistLocked(std::uint32_t call, Pending** out);
  // Runs a call on its object (on the object's apartment thread) and sends
  // the reply.
  void Answer(const wire::Request& request, const KeptRef& target);
  void Forget(std::uint64_t id, const Apartment* apartment, ProcessChannel* channel, std::uint32_t received);

  FrameChannel channel_;
  const bool dialled_;
  const long peer_pid_;  // the calling process, for a connection it dialled to us
  mutable std::mutex mu_;
  // Under mu_:
  bool closed_ = false;
  std::uint32_t next_call_ = 0;
  // The calls waiting for their replies: a few at a time (one per thread
  // and depth), so a list, which keeps its room.
  std::vector<Pending*> pending_;
  ObjectTable objects_;
};

// Binds to the object a server process registered under `name` (see
// remote_server.h) through the socket `socket`; *out is usable in the
// calling apartment. RPC_S_SERVER_UNAVAILABLE_HR when nobody (of this user)
// listens there or the server goes away, MK_E_UNAVAILABLE when the name is
// not (any more) registered there, or the failure the server answered.
HRESULT BindRemote(const std::filesystem::path& socket, const std::string& name, IUnknown** out);

}  // namespace sb::com
