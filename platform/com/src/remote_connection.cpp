// Connections between processes (see remote_connection.h).
#include "remote_connection.h"

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "base/text.h"
#include "base/trace.h"
#include "com/remote/wire_codec.h"
#include "process_channel.h"
#include "remote_server.h"
#include "remote_stub.h"
#include "thread_channel.h"

namespace sb::com {

// A call and its wait for the reply. Kept by the calling thread from one
// call to the next; its event is made the first time the caller has to
// sleep and kept as long as the thread.
struct Connection::Pending {
  // kWaiting; kFinished once answered or the connection went down; or the
  // event of a caller asleep on it. Whoever finishes the call touches the
  // record no more after the exchange: the caller may reuse it at once.
  static constexpr std::uintptr_t kWaiting = 0;
  static constexpr std::uintptr_t kFinished = ~std::uintptr_t{0};
  std::atomic<std::uintptr_t> state{kWaiting};
  bool arrived = false;  // answered; written before `state` turns kFinished
  wire::Request request;
  wire::Reply reply;
  HANDLE event = nullptr;

  ~Pending() {
    if (event) CloseHandle(event);
  }
  void Begin() {
    state.store(kWaiting, std::memory_order_relaxed);
    arrived = false;
    Reset(request);
  }
  bool finished() const { return state.load(std::memory_order_acquire) == kFinished; }
  void Finish() {
    const std::uintptr_t was = state.exchange(kFinished, std::memory_order_acq_rel);
    // A handle stays valid until its owner wakes, which it does only now.
    if (was != kWaiting && was != kFinished) SetEvent(reinterpret_cast<HANDLE>(was));
  }
  // Sleeps (serving the apartment) until the call is finished.
  void Wait() {
    if (!event) event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    else ResetEvent(event);
    std::uintptr_t expected = kWaiting;
    if (event && state.compare_exchange_strong(expected, reinterpret_cast<std::uintptr_t>(event),
                                               std::memory_order_acq_rel)) {
      while (!finished()) WaitServing(event);
    }
    while (!finished()) std::this_thread::yield();  // no event to be had
  }
};

Connection::OutgoingCall::OutgoingCall() { pending_->Begin(); }
Connection::OutgoingCall::~OutgoingCall() = default;
wire::Request& Connection::OutgoingCall::request() { return pending_->request; }
const wire::Reply& Connection::OutgoingCall::reply() const { return pending_->reply; }

namespace {

struct Dialled {
  std::mutex mu;
  std::map<std::filesystem::path, std::weak_ptr<Connection>> by_socket;
};
// Never destroyed: reader threads may still use it while the process exits.
Dialled& DialledConnections() {
  static auto* table = new Dialled;
  return *table;
}

// How long a caller reads for itself before it sleeps on its reply, and how
// long a server's thread stays with a connection after answering it, and
// how long at most it goes on answering there before its message loop has
// its turn again (timers, a quit, anything posted besides calls).
// The two windows are wide enough to ride out a late turn of the processor
// (a busy machine, a virtual processor held back by its host): a caller that
// slept calls again late, after the server's thread has left, and that call
// takes the slow road of wake-ups and comes back late in turn. With narrow
// windows one late answer makes the next one late, and a run of calls can
// stay slow for long. Both wait with yields, so a peer that shares this
// processor is not kept from its work.
constexpr auto kReplySpin = std::chrono::microseconds(250);
constexpr auto kServerLinger = std::chrono::microseconds(250);
constexpr auto kServerRun = std::chrono::milliseconds(10);
}  // namespace

Connection::Connection(wire::UniqueFd fd, bool dialled)
    : channel_(std::move(fd), dialled), dialled_(dialled), peer_pid_(dialled ? 0 : channel_.PeerPid()) {}

Connection::~Connection() = default;

std::shared_ptr<Connection> Connection::Start(wire::UniqueFd fd, bool dialled) {
  std::shared_ptr<Connection> connection(new Connection(std::move(fd), dialled));
  // The rings go to the server with our first message.
  if (dialled && !connection->channel_.OfferRings()) return nullptr;
  std::thread([connection] { connection->ReadLoop(); }).detach();
  return connection;
}

std::shared_ptr<Connection> Connection::To(const std::filesystem::path& socket) {
  Dialled& table = DialledConnections();
  std::lock_guard lock(table.mu);
  if (auto existing = table.by_socket[socket].lock(); existing && !existing->closed()) return existing;
  wire::UniqueFd fd = wire::Connect(socket);
  if (!fd) {
    table.by_socket.erase(socket);
    return nullptr;
  }
  auto connection = Start(std::move(fd), true);
  if (!connection) {
    table.by_socket.erase(socket);
    return nullptr;
  }
  table.by_socket[socket] = connection;
  return connection;
}

bool Connection::closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

void Connection::Close() {
  std::vector<Pending*> pending;
  ObjectTable::Exports exports;
  {
    std::lock_guard lock(mu_);
    if (closed_) return;
    closed_ = true;
    channel_.MarkDown();
    pending.swap(pending_);
    exports = objects_.TakeExports();
  }
  channel_.Shutdown();
  for (Pending* waiting : pending) waiting->Finish();
  if (peer_pid_ != 0) CallerGone(peer_pid_);
  // `exports` goes out of scope here: each reference goes back to its
  // apartment, which releases it on its own thread.
}

void Connection::CloseIfIdle() {
  {
    std::lock_guard lock(mu_);
    if (!dialled_ || closed_ || !objects_.empty() || !pending_.empty()) return;
    // Marked under the same lock as the test, so that no call slips in.
    closed_ = true;
    channel_.MarkDown();
  }
  channel_.Shutdown();
}

bool Connection::UnlistLocked(std::uint32_t call, Pending** out) {
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i]->request.call != call) continue;
    *out = pending_[i];
    pending_[i] = pending_.back();
    pending_.pop_back();
    return true;
  }
  return false;
}

HRESULT Connection::Call(OutgoingCall& call) {
  Pending& pending = *call.pending_;
  wire::Request& request = pending.request;
  {
    std::lock_guard lock(mu_);
    if (closed_) return RPC_S_SERVER_UNAVAILABLE_HR;
    request.call = ++next_call_;
    pending_.push_back(&pending);
  }
  const FrameChannel::SendResult result = channel_.Send(request);
  if (result == FrameChannel::SendResult::kTooLarge) {
    Pending* listed = nullptr;
    bool unlisted;
    {
      std::lock_guard lock(mu_);
      unlisted = UnlistLocked(request.call, &listed);
    }
    // A closing connection took it and finishes it: not before then is the
    // record ours again.
    if (!unlisted) pending.Wait();
    return E_OUTOFMEMORY;  // over the message size limit
  }
  const bool sent = result == FrameChannel::SendResult::kSent;
  if (!sent) Close();
  // Most replies come back within microseconds: for that long the caller
  // reads for itself, which spares it (and the reader thread) a sleep and a
  // wake-up per call. Then it waits as every caller does, serving its
  // apartment, and the reader thread hands the reply over. Only once the
  // request is out: a long one waits for the peer to make room, and while
  // it does the reader thread must keep reading what the peer sends us.
  channel_.StartReading();
  const auto spin_until = std::chrono::steady_clock::now() + kReplySpin;
  Apartment* caller = Apartment::Current().get();
  SpinPacer pacer;
  while (sent && !pending.finished() && !pacer.Past(spin_until)) {
    ReadResult result = ReadIfReady(0);
    if (result == ReadResult::kGone) {
      Close();
      break;
    }
    // A call back into our own apartment came in: go and serve it.
    if (result == ReadResult::kHandled && caller && caller->has_work()) break;
    // On a busy machine the peer may be waiting for this very processor.
    if (result == ReadResult::kNothing) pacer.Idle(channel_.PeerCpu());
  }
  channel_.StopReading(!pending.finished() || channel_.frame_buffered());
  if (!pending.finished()) pending.Wait();
  return pending.arrived ? S_OK : RPC_S_SERVER_UNAVAILABLE_HR;
}

bool Connection::HandleFrame(const std::vector<std::uint8_t>& body, HereCall* here) {
  // Each thread decodes over its last message (see wire::Inbox). A reply
  // trades its buffers with the waiting call's, a request with the call to
  // be run here, so the buffers go round instead of being made anew.
  thread_local wire::Inbox inbox;
  if (Status decoded = wire::Decode(body, inbox); !decoded) {
    SB_TRACE("com", "dropping a connection: malformed message (%s)", ToUtf8(decoded.message()).c_str());
    return false;
  }
  if (inbox.kind == wire::Inbox::Kind::kReply) {
    Pending* waiting = nullptr;
    bool known;
    {
      std::lock_guard lock(mu_);
      known = UnlistLocked(inbox.reply.call, &waiting);
    }
    if (!known) {
      SB_TRACE("com", "dropping a connection: reply to no call");
      return false;
    }
    std::swap(waiting->reply, inbox.reply);
    waiting->arrived = true;
    waiting->Finish();
    return true;
  }
  if (inbox.kind == wire::Inbox::Kind::kRequest) {
    Dispatch(inbox.request, here);
    return true;
  }
  const wire::Release& release = inbox.release;
  std::shared_ptr<KeptRef> dropped;
  bool known;
  {
    std::lock_guard lock(mu_);
    known = objects_.Release(release.object, release.count, dropped);
  }
  if (!known) {
    SB_TRACE("com", "dropping a connection: release of references it never had");
    return false;
  }
  dropped.reset();
  CloseIfIdle();
  return true;
}

Connection::ReadResult Connection::ReadIfReady(int timeout_ms, HereCall* here) {
  // Kept by each thread between its reads, so that a call costs no
  // allocation for its bytes; the message is decoded before this thread
  // can read again.
  thread_local std::vector<std::uint8_t> body;
  struct Trim {
    ~Trim() {
      if (body.capacity() > (1 << 20)) std::vector<std::uint8_t>().swap(body);
    }
  } trim;
  switch (channel_.Read(timeout_ms, body)) {
    case FrameChannel::ReadResult::kNothing: return ReadResult::kNothing;
    case FrameChannel::ReadResult::kHandled: return ReadResult::kHandled;
    case FrameChannel::ReadResult::kGone: return ReadResult::kGone;
    case FrameChannel::ReadResult::kFrame: break;
  }
  return HandleFrame(body, here) ? ReadResult::kHandled : ReadResult::kGone;
}

void Connection::Linger() {
  std::shared_ptr<Apartment> here = Apartment::Current();
  if (!here) return;
  channel_.StartReading();
  const auto run_end = Clock::now() + kServerRun;
  auto until = Clock::now() + kServerLinger;
  bool gone = false;
  SpinPacer pacer;
  // One for the whole run: each call's request trades buffers with the
  // reader's (see HandleFrame).
  HereCall call;
  while (!here->has_work() && !pacer.Past(std::min(until, run_end))) {
    call.target.reset();
    ReadResult result = ReadIfReady(0, &call);
    if (result == ReadResult::kGone) {
      gone = true;
      break;
    }
    if (call.target) {
      // Not reading while it runs: the call may wait for the reader thread
      // (a call of its own back to the peer).
      channel_.StopReading(false);
      Answer(call.request, *call.target);
      channel_.StartReading();
    }
    // A call answered here, or anything else from the peer: the run goes on.
    if (result == ReadResult::kHandled) until = Clock::now() + kServerLinger;
    if (result == ReadResult::kNothing) pacer.Idle(channel_.PeerCpu());
  }
  // With work to do, this thread lingers again once it is done; otherwise
  // it goes back to its messages and the reader thread takes over.
  channel_.StopReading(gone || !here->has_work() || channel_.frame_buffered());
}

void Connection::ReadLoop() {
  for (;;) {
    const bool ok = channel_.AwaitReaderTurn();
    ReadResult result = ok ? ReadIfReady(-1) : ReadResult::kGone;
    channel_.EndReaderTurn();
    if (result == ReadResult::kGone) break;
  }
  Close();
}

void Connection::Dispatch(wire::Request& request, HereCall* here) {
  auto answer = [this, call = request.call](HRESULT hr) {
    wire::Reply reply;
    reply.call = call;
    reply.hr = hr;
    (void)channel_.Send(reply);
  };
  std::shared_ptr<KeptRef> target;
  if (request.op == wire::Op::kBind) {
    target = FindBinding(request.name);
    if (!target) return answer(MK_E_UNAVAILABLE);
  } else {
    // A busy server turns calls away at once, whatever its thread is doing.
    // Questions for an interface are not calls its message filter sees: the
    // client gets the interface and its first call is the one refused.
    if (request.op != wire::Op::kQueryInterface && (ServerBusy() || !Admitted(request.op)))
      return answer(RPC_E_CALL_REJECTED);
    std::lock_guard lock(mu_);
    target = objects_.Find(request.object);
  }
  if (!target) return answer(RPC_E_DISCONNECTED);
  // A call for the apartment of the thread lingering here, with nothing
  // queued before it, goes to that thread: what its next task would do,
  // without the trip through its queue and its message loop.
  if (here && target->home().get() == Apartment::Current().get() && !target->home()->has_work()) {
    std::swap(here->request, request);
    here->target = std::move(target);
    return;
  }
  auto self = shared_from_this();
  auto shared = std::make_shared<wire::Request>(std::move(request));
  Apartment::Task task{[self, shared, target] {
                         self->Answer(*shared, *target);
                         self->Linger();
                       },
                       [self, call = shared->call] {
                         wire::Reply reply;
                         reply.call = call;
                         reply.hr = RPC_E_DISCONNECTED;
                         (void)self->channel_.Send(reply);
                       }};
  if (!target->home()->Post(std::move(task))) answer(RPC_E_DISCONNECTED);
}

bool Connection::Admitted(wire::Op op) {
  if (peer_pid_ == 0) return true;
  // Asking for the count of type information is how a client with a link
  // held open sees that the server still runs: it neither waits for the
  // server's say on whom it serves nor keeps the caller's claim alive.
  if (op == wire::Op::kGetTypeInfoCount) return true;
  {
    // A call the peer makes while we wait for its answer to ours (a sink
    // reading the objects of the event it is told) belongs to our call, and
    // refusing it would fail that call.
    std::lock_guard lock(mu_);
    if (!pending_.empty()) return true;
  }
  return AdmitCall(peer_pid_);
}

void Connection::Answer(const wire::Request& request, const KeptRef& target) {
  // Kept between answers, so that a reply's texts and lists keep their room.
  KeptPerThread<wire::Reply> kept;
  wire::Reply& reply = *kept;
  Reset(reply);
  reply.call = request.call;
  IUnknown* object = target.object();
  if (!object) {
    reply.hr = RPC_E_DISCONNECTED;
  } else {
    try {
      Serve(*this, request, object, reply);
    } catch (...) {
      Reset(reply);
      reply.call = request.call;
      reply.hr = RPC_E_SERVERFAULT;
    }
  }
  if (channel_.Send(reply) != FrameChannel::SendResult::kSent) {
    // Too large to send back: say so instead.
    wire::Reply refusal;
    refusal.call = request.call;
    refusal.hr = E_OUTOFMEMORY;
    (void)channel_.Send(refusal);
  }
}

wire::ObjRef Connection::Export(IUnknown* object) {
  if (!object) return {};
  if (Proxy* proxy = Proxy::From(object)) {
    auto* channel = dynamic_cast<ProcessChannel*>(&proxy->channel());
    if (channel && channel->connection_.get() == this) return {wire::ObjRef::Owner::kReceiver, channel->id()};
  }
  IUnknown* identity = nullptr;
  if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity) {
    identity = object;
    identity->AddRef();
  }
  std::shared_ptr<Apartment> apartment = Apartment::Current();
  wire::ObjRef ref{wire::ObjRef::Owner::kSender, 0};
  {
    std::lock_guard lock(mu_);
    if (closed_ || !apartment) {
      ref = {};
    } else {
      ref.id = objects_.Export(identity, *apartment);
    }
  }
  identity->Release();
  return ref;
}

HRESULT Connection::Import(const wire::ObjRef& ref, bool as_dispatch, IUnknown** out) {
  *out = nullptr;
  if (ref.owner == wire::ObjRef::Owner::kNone) return S_OK;
  std::shared_ptr<Apartment> apartment = Apartment::Current();
  if (!apartment) return CO_E_NOTINITIALIZED;
  if (ref.owner == wire::ObjRef::Owner::kReceiver) {
    std::shared_ptr<KeptRef> kept;
    {
      std::lock_guard lock(mu_);
      kept = objects_.Find(ref.id);
    }
    if (!kept) return E_INVALIDARG;
    if (kept->home() == apartment) {
      IUnknown* object = kept->object();
      if (!object) return RPC_E_DISCONNECTED;
      object->AddRef();
      *out = object;
      return S_OK;
    }
    auto* proxy = new Proxy(std::make_unique<ThreadChannel>(std::move(kept)), apartment);
    if (as_dispatch) proxy->Assume(IID_IDispatch);
    *out = static_cast<IDispatch*>(proxy);
    return S_OK;
  }
  std::lock_guard lock(mu_);
  if (ObjectTable::Imported* known = objects_.FindImport(ref.id, apartment.get());
      known && known->proxy->TryAddRef()) {
    ++known->channel->received_;
    *out = static_cast<IDispatch*>(known->proxy);
    return S_OK;
  }
  auto channel = std::make_unique<ProcessChannel>(shared_from_this(), ref.id, apartment.get());
  ProcessChannel* raw = channel.get();
  auto* proxy = new Proxy(std::move(channel), apartment);
  if (as_dispatch) proxy->Assume(IID_IDispatch);
  objects_.AddImport(ref.id, apartment.get(), {proxy, raw});
  *out = static_cast<IDispatch*>(proxy);
  return S_OK;
}

void Connection::Forget(std::uint64_t id, const Apartment* apartment, ProcessChannel* channel,
                        std::uint32_t received) {
  bool closed;
  {
    std::lock_guard lock(mu_);
    objects_.ForgetImport(id, apartment, channel);
    closed = closed_;
  }
  if (!closed) channel_.SendRelease(wire::Release{id, received});
  CloseIfIdle();
}

HRESULT BindRemote(const std::filesystem::path& socket, const std::string& name, IUnknown** out) {
  *out = nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::shared_ptr<Connection> connection = Connection::To(socket);
    if (!connection) return RPC_S_SERVER_UNAVAILABLE_HR;
    Connection::OutgoingCall call;
    call.request().op = wire::Op::kBind;
    call.request().name = name;
    HRESULT hr = connection->Call(call);
    const wire::Reply& reply = call.reply();
    // A connection may close (idle) just as we took it: one fresh try.
    if (hr == RPC_S_SERVER_UNAVAILABLE_HR && attempt == 0) continue;
    if (FAILED(hr)) return hr;
    if (reply.hr == MK_E_UNAVAILABLE) {
      connection->CloseIfIdle();
      return MK_E_UNAVAILABLE;
    }
    if (FAILED(reply.hr)) {
      connection->CloseIfIdle();
      return reply.hr;
    }
    hr = connection->Import(reply.result.object, false, out);
    if (SUCCEEDED(hr) && !*out) hr = MK_E_UNAVAILABLE;
    return hr;
  }
  return RPC_S_SERVER_UNAVAILABLE_HR;
}

}  // namespace sb::com
