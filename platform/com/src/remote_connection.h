#pragma once
// One socket between this process and another, used in both directions:
// calls we make and their replies, calls the peer makes into our objects,
// and the reference counts of the objects each side holds of the other's.
//
// Reference counting: each side numbers the objects it sends (exports) and
// counts how often it sent each one; the receiver counts how often it
// received each one and, when its proxy goes, sends back a Release with that
// count. An export whose count drops to 0 is let go. When the connection
// closes (the peer ended or sent a malformed message) every export is let go
// and every proxy of the peer's objects answers RPC_S_SERVER_UNAVAILABLE_HR.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "apartment_internal.h"
#include "com/remote/wire_format.h"
#include "com/remote/wire_socket.h"
#include "proxy.h"
#include "shared_rings.h"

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

  // Sends `request` and waits for its reply, serving the calling apartment
  // meanwhile. S_OK when a reply came (its own HRESULT is in `reply.hr`);
  // RPC_S_SERVER_UNAVAILABLE_HR when the connection is or goes down.
  HRESULT Call(wire::Request& request, wire::Reply& reply);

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
  struct Pending;
  struct Exported {
    std::shared_ptr<KeptRef> ref;
    IUnknown* identity = nullptr;
    std::uint64_t sent = 0;
  };
  struct Imported {
    Proxy* proxy = nullptr;
    ProcessChannel* channel = nullptr;
  };

  enum class ReadResult { kNothing, kHandled, kGone };
  // A call the lingering thread runs itself (see Dispatch).
  struct HereCall {
    wire::Request request;
    std::shared_ptr<KeptRef> target;
  };
  using Clock = std::chrono::steady_clock;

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
  // A thread starts or stops reading the socket for itself (a caller
  // waiting for its reply, a server thread lingering). While one does, and
  // for a moment after the last one stopped, the reader thread stays away
  // instead of waking for every message they read; `hand_over` brings it
  // back at once, for a thread that stops before what it waits for came.
  void StartReading();
  void StopReading(bool hand_over);
  // The reader thread's sleep while the rings carry the messages: on the
  // socket (doorbells, the peer's end) unless bytes wait in the ring.
  // kHandled when bytes may wait, kNothing after a quiet time-out, kGone
  // once the peer is gone and nothing is left to read.
  ReadResult SleepOnRing(int timeout_ms);
  // Where the peer last wrote from (see SpinPacer); -1 when not known.
  int PeerCpu() const;
  // Takes the doorbells waiting on the socket; false once the peer closed.
  bool TakeDoorbells();
  // The answering side takes over the rings (the memory file `fd`) its
  // peer handed over with its first message; false, and `fd` closed, when
  // they are not fit for use.
  [[nodiscard]] bool AdoptRings(int fd);
  // Writes whole frames to the peer (ring or socket); under write_mu_.
  [[nodiscard]] bool WriteLocked(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail = {});
  [[nodiscard]] bool HandleFrame(const std::vector<std::uint8_t>& body, HereCall* here);
  void Close();
  // Sends `message` in one write together with the releases waiting to go.
  // False when the message is over the size limit (the releases then keep
  // waiting) or the connection is gone.
  [[nodiscard]] bool Send(const wire::Message& message);
  // The waiting releases as frames, and the queue emptied.
  std::vector<std::uint8_t> TakeReleases();
  // A release goes with the next message when calls are under way (they
  // come in runs and each would otherwise cost a write of its own), at once
  // when the connection is idle, and by the reader thread at the latest
  // once the calls have stopped.
  void SendRelease(const wire::Release& release);
  // Hands a call to its object's apartment; `here` as for ReadIfReady.
  void Dispatch(wire::Request request, HereCall* here);
  // Runs a call on its object (on the object's apartment thread) and sends
  // the reply.
  void Answer(const wire::Request& request, const KeptRef& target);
  void Serve(const wire::Request& request, IUnknown* object, wire::Reply& reply);
  void Forget(std::uint64_t id, const Apartment* apartment, ProcessChannel* channel, std::uint32_t received);

  wire::UniqueFd fd_;
  wire::UniqueFd wake_fd_;  // an eventfd: brings the reader thread out of its poll
  const bool dialled_;
  const long peer_pid_;  // the calling process, for a connection it dialled to us
  // The rings, once both sides have them: set before `shared_` turns true,
  // by the dialling side before its reader starts, by the answering side
  // while it reads its peer's first message (nothing is written before).
  std::unique_ptr<SharedRings> rings_;
  std::atomic<bool> shared_{false};
  std::atomic<bool> down_{false};  // closed: writers waiting for room give up
  std::mutex write_mu_;
  std::mutex read_mu_;          // held while one thread takes one message
  wire::FrameReader frames_;    // under read_mu_
  std::atomic<bool> frame_buffered_{false};  // frames_ holds a whole message
  std::mutex spin_mu_;
  std::condition_variable spin_cv_;
  // Under spin_mu_:
  int spinning_callers_ = 0;    // threads reading for themselves
  Clock::time_point last_read_end_{};  // when the last of them stopped
  bool handed_over_ = false;    // the reader thread is wanted at once
  bool reader_polling_ = false;  // the reader thread waits on the socket
  std::vector<wire::Release> releases_;  // waiting to go
  mutable std::mutex mu_;
  bool closed_ = false;
  std::uint32_t next_call_ = 0;
  std::unordered_map<std::uint32_t, std::shared_ptr<Pending>> pending_;
  std::uint64_t next_export_ = 0;
  std::unordered_map<std::uint64_t, Exported> exports_;
  std::unordered_map<IUnknown*, std::uint64_t> export_ids_;
  std::map<std::pair<std::uint64_t, const Apartment*>, Imported> imports_;
};

// The channel of a proxy for an object of the peer process.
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
  wire::Request Make(wire::Op op) const;
  HRESULT ObjectCall(wire::Request& request, IUnknown** out);

  std::shared_ptr<Connection> connection_;
  const std::uint64_t id_;
  const Apartment* owner_;
  std::atomic<std::uint32_t> received_{1};
};

// Binds to the object a server process registered under `name` (see
// remote_server.h) through the socket `socket`; *out is usable in the
// calling apartment. RPC_S_SERVER_UNAVAILABLE_HR when nobody (of this user)
// listens there or the server goes away, MK_E_UNAVAILABLE when the name is
// not (any more) registered there, or the failure the server answered.
HRESULT BindRemote(const std::filesystem::path& socket, const std::string& name, IUnknown** out);

}  // namespace sb::com
