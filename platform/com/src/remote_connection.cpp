// Connections between processes (see remote_connection.h).
#include "remote_connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/text.h"
#include "base/trace.h"
#include "com/remote/wire_codec.h"
#include "remote_marshal.h"
#include "remote_server.h"
#include "thread_channel.h"

namespace sb::com {

// A call waiting for its reply. The event is made only when the caller has
// to sleep: most replies are read by the caller itself (see Call).
struct Connection::Pending {
  std::atomic<HANDLE> done{nullptr};
  std::atomic<bool> finished{false};  // answered, or the connection went down
  bool arrived = false;               // answered; written before `finished`
  wire::Reply reply;
  ~Pending() {
    if (HANDLE h = done.load()) CloseHandle(h);
  }
  void Finish() {
    finished.store(true);
    if (HANDLE h = done.load()) SetEvent(h);
  }
  // Sleeps (serving the apartment) until the call is finished.
  void Wait() {
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    done.store(h);
    // Finish stores `finished` before it reads `done`, and we store `done`
    // before we read `finished`: one of us sees the other.
    if (!finished.load() && h) WaitServing(h);
  }
};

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
// How long the reader thread keeps away after the last thread that read for
// itself stopped, and how often it looks meanwhile.
constexpr auto kReaderQuiet = std::chrono::milliseconds(1);

// The dialling side's first message when it hands over the shared rings
// (the memory file goes with it). It is no well-formed message of the wire.
constexpr std::uint8_t kRingsHello[] = {'s', 'b', '-', 'r', 'i', 'n', 'g', 's', '/', '1'};

bool IsRingsHello(const std::vector<std::uint8_t>& body) {
  return body.size() == sizeof kRingsHello && std::equal(body.begin(), body.end(), kRingsHello);
}

}  // namespace

namespace {
long PeerPid(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 ? cred.pid : 0;
}
}  // namespace

Connection::Connection(wire::UniqueFd fd, bool dialled)
    : fd_(std::move(fd)),
      wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      dialled_(dialled),
      peer_pid_(dialled ? 0 : PeerPid(fd_.get())) {}

Connection::~Connection() = default;

std::shared_ptr<Connection> Connection::Start(wire::UniqueFd fd, bool dialled) {
  std::shared_ptr<Connection> connection(new Connection(std::move(fd), dialled));
  if (dialled) {
    // The rings go to the server with our first message; without them (no
    // shared memory to be had) the socket carries everything.
    if (auto rings = SharedRings::Create()) {
      std::vector<std::uint8_t> hello;
      (void)wire::AppendFrameHeader(sizeof kRingsHello, hello);
      hello.insert(hello.end(), std::begin(kRingsHello), std::end(kRingsHello));
      if (!wire::WriteWithDescriptor(connection->fd_.get(), hello, rings->fd())) return nullptr;
      connection->rings_ = std::move(rings);
      connection->shared_.store(true, std::memory_order_release);
    }
  }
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

std::vector<std::uint8_t> Connection::TakeReleases() {
  std::vector<wire::Release> due;
  {
    std::lock_guard lock(spin_mu_);
    due.swap(releases_);
  }
  std::vector<std::uint8_t> frames;
  std::vector<std::uint8_t> body;
  for (const wire::Release& release : due) {
    body.clear();
    if (wire::Encode(release, body) && wire::AppendFrameHeader(body.size(), frames))
      frames.insert(frames.end(), body.begin(), body.end());
  }
  return frames;
}

bool Connection::Send(const wire::Message& message) {
  std::vector<std::uint8_t> body;
  if (!wire::Encode(message, body) || body.size() > wire::kMaxMessageBytes) return false;
  std::vector<std::uint8_t> head = TakeReleases();
  (void)wire::AppendFrameHeader(body.size(), head);
  std::lock_guard lock(write_mu_);
  return WriteLocked(head, body);
}

bool Connection::WriteLocked(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail) {
  if (!shared_.load(std::memory_order_acquire)) return wire::WriteFrames(fd_.get(), head, tail);
  const int fd = fd_.get();
  return rings_->out().Write(
      head, tail,
      [fd] {
        // One byte wakes the peer's reader; a full socket already holds
        // enough of them.
        const std::uint8_t bell = 0;
        ssize_t n;
        do {
          n = ::send(fd, &bell, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n == 1 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
      },
      [this] { return down_.load(); });
}

void Connection::SendRelease(const wire::Release& release) {
  bool now;
  {
    std::lock_guard lock(spin_mu_);
    now = reader_polling_ && spinning_callers_ == 0;
    if (!now) releases_.push_back(release);
  }
  if (now) (void)Send(release);
}

void Connection::Close() {
  std::unordered_map<std::uint32_t, std::shared_ptr<Pending>> pending;
  std::unordered_map<std::uint64_t, Exported> exports;
  {
    std::lock_guard lock(mu_);
    if (closed_) return;
    closed_ = true;
    down_.store(true);
    pending.swap(pending_);
    exports.swap(exports_);
    export_ids_.clear();
  }
  ::shutdown(fd_.get(), SHUT_RDWR);
  for (auto& [call, waiting] : pending) waiting->Finish();
  if (peer_pid_ != 0) CallerGone(peer_pid_);
  // `exports` goes out of scope here: each reference goes back to its
  // apartment, which releases it on its own thread.
}

void Connection::CloseIfIdle() {
  {
    std::lock_guard lock(mu_);
    if (!dialled_ || closed_ || !imports_.empty() || !exports_.empty() || !pending_.empty()) return;
    // Marked under the same lock as the test, so that no call slips in.
    closed_ = true;
    down_.store(true);
  }
  ::shutdown(fd_.get(), SHUT_RDWR);
}

HRESULT Connection::Call(wire::Request& request, wire::Reply& reply) {
  auto pending = std::make_shared<Pending>();
  {
    std::lock_guard lock(mu_);
    if (closed_) return RPC_S_SERVER_UNAVAILABLE_HR;
    request.call = ++next_call_;
    pending_[request.call] = pending;
  }
  std::vector<std::uint8_t> body;
  if (!wire::Encode(request, body) || body.size() > wire::kMaxMessageBytes) {
    std::lock_guard lock(mu_);
    pending_.erase(request.call);
    return E_OUTOFMEMORY;  // over the message size limit
  }
  bool sent;
  {
    std::vector<std::uint8_t> head = TakeReleases();
    (void)wire::AppendFrameHeader(body.size(), head);
    std::lock_guard lock(write_mu_);
    sent = WriteLocked(head, body);
  }
  if (!sent) Close();
  // Most replies come back within microseconds: for that long the caller
  // reads for itself, which spares it (and the reader thread) a sleep and a
  // wake-up per call. Then it waits as every caller does, serving its
  // apartment, and the reader thread hands the reply over. Only once the
  // request is out: a long one waits for the peer to make room, and while
  // it does the reader thread must keep reading what the peer sends us.
  StartReading();
  const auto spin_until = std::chrono::steady_clock::now() + kReplySpin;
  std::shared_ptr<Apartment> caller = Apartment::Current();
  SpinPacer pacer;
  while (sent && !pending->finished.load() && std::chrono::steady_clock::now() < spin_until) {
    ReadResult result = ReadIfReady(0);
    if (result == ReadResult::kGone) {
      Close();
      break;
    }
    // A call back into our own apartment came in: go and serve it.
    if (result == ReadResult::kHandled && caller && caller->has_work()) break;
    // On a busy machine the peer may be waiting for this very processor.
    if (result == ReadResult::kNothing) pacer.Idle(PeerCpu());
  }
  StopReading(!pending->finished.load() || frame_buffered_.load());
  if (!pending->finished.load()) pending->Wait();
  if (!pending->arrived) return RPC_S_SERVER_UNAVAILABLE_HR;
  reply = std::move(pending->reply);
  return S_OK;
}

bool Connection::HandleFrame(const std::vector<std::uint8_t>& body, HereCall* here) {
  std::string why;
  std::optional<wire::Message> message = wire::Decode(body, &why);
  if (!message) {
    SB_TRACE("com", "dropping a connection: malformed message (%s)", why.c_str());
    return false;
  }
  if (auto* reply = std::get_if<wire::Reply>(&*message)) {
    std::shared_ptr<Pending> waiting;
    {
      std::lock_guard lock(mu_);
      auto it = pending_.find(reply->call);
      if (it != pending_.end()) {
        waiting = std::move(it->second);
        pending_.erase(it);
      }
    }
    if (!waiting) {
      SB_TRACE("com", "dropping a connection: reply to no call");
      return false;
    }
    waiting->reply = std::move(*reply);
    waiting->arrived = true;
    waiting->Finish();
    return true;
  }
  if (auto* request = std::get_if<wire::Request>(&*message)) {
    Dispatch(std::move(*request), here);
    return true;
  }
  const auto& release = std::get<wire::Release>(*message);
  std::shared_ptr<KeptRef> dropped;
  {
    std::lock_guard lock(mu_);
    auto it = exports_.find(release.object);
    if (it == exports_.end() || release.count > it->second.sent) {
      SB_TRACE("com", "dropping a connection: release of references it never had");
      return false;
    }
    if ((it->second.sent -= release.count) == 0) {
      dropped = std::move(it->second.ref);
      export_ids_.erase(it->second.identity);
      exports_.erase(it);
    }
  }
  dropped.reset();
  CloseIfIdle();
  return true;
}

Connection::ReadResult Connection::ReadIfReady(int timeout_ms, HereCall* here) {
  const bool shared = shared_.load(std::memory_order_acquire);
  if (timeout_ms != 0 && !frame_buffered_.load()) {
    if (shared) {
      const ReadResult slept = SleepOnRing(timeout_ms);
      if (slept != ReadResult::kHandled) return slept;
    } else {
      pollfd ready[2] = {{fd_.get(), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
      int rc = ::poll(ready, wake_fd_ ? 2 : 1, timeout_ms);
      if (rc == 0 || (rc < 0 && errno == EINTR)) return ReadResult::kNothing;
      if (rc < 0) return ReadResult::kGone;
      if (wake_fd_ && (ready[1].revents & POLLIN)) {
        std::uint64_t count;
        (void)!::read(wake_fd_.get(), &count, sizeof count);
      }
      if (!(ready[0].revents & (POLLIN | POLLHUP | POLLERR))) return ReadResult::kNothing;
    }
    std::lock_guard lock(spin_mu_);
    if (spinning_callers_ > 0) return ReadResult::kNothing;  // theirs to read
  }
  std::unique_lock lock(read_mu_, std::try_to_lock);
  if (!lock.owns_lock()) return ReadResult::kNothing;  // someone else is reading it
  std::vector<std::uint8_t> body;
  // Another reader may have taken what woke us: this read does not wait.
  // Looked at again under the lock: the rings are taken over under it.
  wire::ReadStatus status;
  if (shared_.load(std::memory_order_acquire)) {
    status = frames_.TryNext(
        [&ring = rings_->in()](std::uint8_t* out, std::size_t size, std::size_t* got) {
          switch (ring.Read(out, size, got)) {
            case ByteRing::ReadResult::kOk: return wire::ReadStatus::kOk;
            case ByteRing::ReadResult::kNothing: return wire::ReadStatus::kNothing;
            case ByteRing::ReadResult::kBroken: break;
          }
          SB_TRACE("com", "dropping a connection: its ring is broken");
          return wire::ReadStatus::kClosed;
        },
        body);
  } else {
    status = frames_.TryNext(fd_.get(), body);
    // Descriptors have no business on the socket, but with the first
    // message of a dialling peer that hands over its rings.
    const int passed = status == wire::ReadStatus::kOk ? frames_.TakeDescriptor() : -1;
    if (status == wire::ReadStatus::kOk && IsRingsHello(body)) {
      // Only a server takes rings, and only with their memory file.
      if (passed >= 0 && dialled_) ::close(passed);
      if (passed < 0 || dialled_ || !AdoptRings(passed)) {
        SB_TRACE("com", "dropping a connection: shared rings not fit for use");
        return ReadResult::kGone;
      }
      return ReadResult::kHandled;
    }
    if (passed >= 0) ::close(passed);
  }
  frame_buffered_.store(frames_.HasFrame());
  lock.unlock();
  if (status == wire::ReadStatus::kNothing) return ReadResult::kNothing;
  if (status == wire::ReadStatus::kMalformed) SB_TRACE("com", "dropping a connection: message over the size limit");
  if (status != wire::ReadStatus::kOk) return ReadResult::kGone;
  return HandleFrame(body, here) ? ReadResult::kHandled : ReadResult::kGone;
}

int Connection::PeerCpu() const {
  return shared_.load(std::memory_order_acquire) ? rings_->in().WriterCpu() : -1;
}

bool Connection::AdoptRings(int fd) {
  if (shared_.load()) {
    ::close(fd);
    return false;  // handed over twice
  }
  rings_ = SharedRings::Adopt(fd);
  if (!rings_) return false;
  // Whatever the socket holds after the hello are doorbells.
  frames_.Discard();
  frame_buffered_.store(false);
  shared_.store(true, std::memory_order_release);
  return true;
}

Connection::ReadResult Connection::SleepOnRing(int timeout_ms) {
  ByteRing& ring = rings_->in();
  ring.MarkReaderAsleep(true);
  bool hung_up = false;
  if (!ring.Readable()) {
    pollfd ready[2] = {{fd_.get(), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
    const int rc = ::poll(ready, wake_fd_ ? 2 : 1, timeout_ms);
    if (rc < 0 && errno != EINTR) hung_up = true;
    if (rc > 0 && wake_fd_ && (ready[1].revents & POLLIN)) {
      std::uint64_t count;
      (void)!::read(wake_fd_.get(), &count, sizeof count);
    }
    if (rc > 0 && (ready[0].revents & (POLLIN | POLLHUP | POLLERR))) hung_up = !TakeDoorbells();
  }
  ring.MarkReaderAsleep(false);
  // What the peer wrote before it went is still read.
  if (ring.Readable()) return ReadResult::kHandled;
  return hung_up ? ReadResult::kGone : ReadResult::kNothing;
}

bool Connection::TakeDoorbells() {
  std::uint8_t bells[256];
  // Bounded: a peer that keeps ringing wakes the next sleep at once instead.
  for (int reads = 0; reads < 16; ++reads) {
    const ssize_t n = ::recv(fd_.get(), bells, sizeof bells, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
  return true;
}

void Connection::StartReading() {
  std::lock_guard lock(spin_mu_);
  ++spinning_callers_;
}

void Connection::StopReading(bool hand_over) {
  bool wake;
  {
    std::lock_guard lock(spin_mu_);
    --spinning_callers_;
    last_read_end_ = Clock::now();
    if (hand_over) handed_over_ = true;
    wake = hand_over && reader_polling_;
  }
  if (!hand_over) return;
  spin_cv_.notify_all();
  // A whole message may wait in the buffer with nothing more to come on the
  // socket: the reader thread must not sit in its poll meanwhile.
  if (wake && wake_fd_) {
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_.get(), &one, sizeof one);
  }
}

void Connection::Linger() {
  std::shared_ptr<Apartment> here = Apartment::Current();
  if (!here) return;
  StartReading();
  const auto run_end = Clock::now() + kServerRun;
  auto until = Clock::now() + kServerLinger;
  bool gone = false;
  SpinPacer pacer;
  while (!here->has_work() && Clock::now() < std::min(until, run_end)) {
    HereCall call;
    ReadResult result = ReadIfReady(0, &call);
    if (result == ReadResult::kGone) {
      gone = true;
      break;
    }
    if (call.target) {
      // Not reading while it runs: the call may wait for the reader thread
      // (a call of its own back to the peer).
      StopReading(false);
      Answer(call.request, *call.target);
      StartReading();
    }
    // A call answered here, or anything else from the peer: the run goes on.
    if (result == ReadResult::kHandled) until = Clock::now() + kServerLinger;
    if (result == ReadResult::kNothing) pacer.Idle(PeerCpu());
  }
  // With work to do, this thread lingers again once it is done; otherwise
  // it goes back to its messages and the reader thread takes over.
  StopReading(gone || !here->has_work() || frame_buffered_.load());
}

void Connection::ReadLoop() {
  for (;;) {
    {
      // While threads read for themselves, stay out of their way; messages
      // already read ahead are handled first, whoever reads.
      std::unique_lock lock(spin_mu_);
      while (!frame_buffered_.load() &&
             (spinning_callers_ > 0 || (!handed_over_ && Clock::now() - last_read_end_ < kReaderQuiet)))
        spin_cv_.wait_for(lock, kReaderQuiet);
      handed_over_ = false;
      reader_polling_ = true;
    }
    // Releases left waiting by the last run of calls go now.
    std::vector<std::uint8_t> releases = TakeReleases();
    bool ok = true;
    if (!releases.empty()) {
      std::lock_guard lock(write_mu_);
      ok = WriteLocked(releases);
    }
    ReadResult result = ok ? ReadIfReady(-1) : ReadResult::kGone;
    {
      std::lock_guard lock(spin_mu_);
      reader_polling_ = false;
    }
    if (result == ReadResult::kGone) break;
  }
  Close();
}

void Connection::Dispatch(wire::Request request, HereCall* here) {
  auto self = shared_from_this();
  auto answer = [self, call = request.call](HRESULT hr) {
    wire::Reply reply;
    reply.call = call;
    reply.hr = hr;
    (void)self->Send(reply);
  };
  std::shared_ptr<KeptRef> target;
  if (request.op == wire::Op::kBind) {
    target = FindBinding(request.name);
    if (!target) return answer(MK_E_UNAVAILABLE);
  } else {
    // A busy server turns calls away at once, whatever its thread is doing.
    // Questions for an interface are not calls its message filter sees: the
    // client gets the interface and its first call is the one refused.
    if (request.op != wire::Op::kQueryInterface && (ServerBusy() || (peer_pid_ != 0 && !AdmitCall(peer_pid_))))
      return answer(RPC_E_CALL_REJECTED);
    std::lock_guard lock(mu_);
    auto it = exports_.find(request.object);
    if (it != exports_.end()) target = it->second.ref;
  }
  if (!target) return answer(RPC_E_DISCONNECTED);
  // A call for the apartment of the thread lingering here, with nothing
  // queued before it, goes to that thread: what its next task would do,
  // without the trip through its queue and its message loop.
  if (here && target->home().get() == Apartment::Current().get() && !target->home()->has_work()) {
    here->request = std::move(request);
    here->target = std::move(target);
    return;
  }
  auto shared = std::make_shared<wire::Request>(std::move(request));
  Apartment::Task task{[self, shared, target] {
                         self->Answer(*shared, *target);
                         self->Linger();
                       },
                       [answer] { answer(RPC_E_DISCONNECTED); }};
  if (!target->home()->Post(std::move(task))) answer(RPC_E_DISCONNECTED);
}

void Connection::Answer(const wire::Request& request, const KeptRef& target) {
  wire::Reply reply;
  reply.call = request.call;
  IUnknown* object = target.object();
  if (!object) {
    reply.hr = RPC_E_DISCONNECTED;
  } else {
    try {
      Serve(request, object, reply);
    } catch (...) {
      reply = wire::Reply{};
      reply.call = request.call;
      reply.hr = RPC_E_SERVERFAULT;
    }
  }
  if (!Send(reply)) {
    // Too large to send back: say so instead.
    wire::Reply refusal;
    refusal.call = request.call;
    refusal.hr = E_OUTOFMEMORY;
    (void)Send(refusal);
  }
}

namespace {

template <class I>
HRESULT Face(IUnknown* object, REFIID iid, I** out) {
  return object->QueryInterface(iid, reinterpret_cast<void**>(out));
}

}  // namespace

void Connection::Serve(const wire::Request& request, IUnknown* object, wire::Reply& reply) {
  using wire::Op;
  switch (request.op) {
    case Op::kBind: {
      reply.result.vt = VT_UNKNOWN;
      reply.result.object = Export(object);
      reply.hr = S_OK;
      return;
    }
    case Op::kQueryInterface: {
      IUnknown* face = nullptr;
      reply.hr = object->QueryInterface(FromWireGuid(request.iid), reinterpret_cast<void**>(&face));
      if (face) face->Release();
      return;
    }
    case Op::kGetTypeInfoCount: {
      IDispatch* dispatch = nullptr;
      if ((reply.hr = Face(object, IID_IDispatch, &dispatch)) != S_OK) return;
      UINT count = 0;
      reply.hr = dispatch->GetTypeInfoCount(&count);
      reply.cookie = count;
      dispatch->Release();
      return;
    }
    case Op::kGetIDsOfNames: {
      IDispatch* dispatch = nullptr;
      if ((reply.hr = Face(object, IID_IDispatch, &dispatch)) != S_OK) return;
      std::vector<std::wstring> names;
      for (const std::string& n : request.names) names.push_back(FromUtf8(n));
      std::vector<LPOLESTR> pointers;
      for (std::wstring& n : names) pointers.push_back(n.data());
      std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
      reply.hr = names.empty() ? S_OK
                               : dispatch->GetIDsOfNames(IID_NULL, pointers.data(), static_cast<UINT>(names.size()),
                                                         request.lcid, ids.data());
      reply.dispids.assign(ids.begin(), ids.end());
      dispatch->Release();
      return;
    }
    case Op::kInvoke: {
      IDispatch* dispatch = nullptr;
      if ((reply.hr = Face(object, IID_IDispatch, &dispatch)) != S_OK) return;
      std::vector<VARIANT> args(request.args.size());
      HRESULT hr = S_OK;
      std::size_t made = 0;
      for (; made < args.size() && SUCCEEDED(hr); ++made) hr = FromWire(request.args[made], args[made], *this);
      if (FAILED(hr)) {
        for (std::size_t i = 0; i < made; ++i) VariantClear(&args[i]);
        dispatch->Release();
        reply.hr = hr;
        return;
      }
      std::vector<DISPID> named(request.named.begin(), request.named.end());
      DISPPARAMS params{args.empty() ? nullptr : args.data(), named.empty() ? nullptr : named.data(),
                        static_cast<UINT>(args.size()), static_cast<UINT>(named.size())};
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
      SysFreeString(excep.bstrSource);
      SysFreeString(excep.bstrDescription);
      SysFreeString(excep.bstrHelpFile);
      if (request.want_result) {
        if (HRESULT h = ToWire(result, reply.result, *this); FAILED(h)) {
          reply.result = wire::Value{};
          if (SUCCEEDED(reply.hr)) reply.hr = h;
        }
        VariantClear(&result);
      }
      for (VARIANT& a : args) VariantClear(&a);
      dispatch->Release();
      return;
    }
    case Op::kFindConnectionPoint: {
      IConnectionPointContainer* container = nullptr;
      if ((reply.hr = Face(object, IID_IConnectionPointContainer, &container)) != S_OK) return;
      IConnectionPoint* point = nullptr;
      reply.hr = container->FindConnectionPoint(FromWireGuid(request.iid), &point);
      container->Release();
      if (SUCCEEDED(reply.hr) && point) {
        reply.result.vt = VT_UNKNOWN;
        reply.result.object = Export(point);
        point->Release();
      }
      return;
    }
    case Op::kAdvise: {
      IConnectionPoint* point = nullptr;
      if ((reply.hr = Face(object, IID_IConnectionPoint, &point)) != S_OK) return;
      IUnknown* sink = nullptr;
      reply.hr = Import(request.args[0].object, false, &sink);
      if (SUCCEEDED(reply.hr)) {
        DWORD cookie = 0;
        reply.hr = sink ? point->Advise(sink, &cookie) : E_POINTER;
        reply.cookie = cookie;
      }
      if (sink) sink->Release();
      point->Release();
      return;
    }
    case Op::kUnadvise: {
      IConnectionPoint* point = nullptr;
      if ((reply.hr = Face(object, IID_IConnectionPoint, &point)) != S_OK) return;
      reply.hr = point->Unadvise(request.cookie);
      point->Release();
      return;
    }
    case Op::kCreateInstance: {
      IClassFactory* factory = nullptr;
      if ((reply.hr = Face(object, IID_IClassFactory, &factory)) != S_OK) return;
      IUnknown* made = nullptr;
      reply.hr = factory->CreateInstance(nullptr, FromWireGuid(request.iid), reinterpret_cast<void**>(&made));
      factory->Release();
      if (SUCCEEDED(reply.hr) && made) {
        reply.result.vt = VT_UNKNOWN;
        reply.result.object = Export(made);
        made->Release();
      }
      return;
    }
  }
  reply.hr = E_NOTIMPL;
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
  std::shared_ptr<KeptRef> kept;
  wire::ObjRef ref{wire::ObjRef::Owner::kSender, 0};
  {
    std::lock_guard lock(mu_);
    if (closed_ || !apartment) {
      ref = {};
    } else if (auto it = export_ids_.find(identity); it != export_ids_.end()) {
      ++exports_[it->second].sent;
      ref.id = it->second;
    } else {
      ref.id = ++next_export_;
      exports_[ref.id] = Exported{apartment->Keep(identity), identity, 1};
      export_ids_[identity] = ref.id;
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
      auto it = exports_.find(ref.id);
      if (it != exports_.end()) kept = it->second.ref;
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
  auto key = std::make_pair(ref.id, static_cast<const Apartment*>(apartment.get()));
  if (auto it = imports_.find(key); it != imports_.end() && it->second.proxy->TryAddRef()) {
    ++it->second.channel->received_;
    *out = static_cast<IDispatch*>(it->second.proxy);
    return S_OK;
  }
  auto channel = std::make_unique<ProcessChannel>(shared_from_this(), ref.id, apartment.get());
  ProcessChannel* raw = channel.get();
  auto* proxy = new Proxy(std::move(channel), apartment);
  if (as_dispatch) proxy->Assume(IID_IDispatch);
  imports_[key] = Imported{proxy, raw};
  *out = static_cast<IDispatch*>(proxy);
  return S_OK;
}

void Connection::Forget(std::uint64_t id, const Apartment* apartment, ProcessChannel* channel,
                        std::uint32_t received) {
  bool closed;
  {
    std::lock_guard lock(mu_);
    auto it = imports_.find({id, apartment});
    if (it != imports_.end() && it->second.channel == channel) imports_.erase(it);
    closed = closed_;
  }
  if (!closed) SendRelease(wire::Release{id, received});
  CloseIfIdle();
}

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

HRESULT BindRemote(const std::filesystem::path& socket, const std::string& name, IUnknown** out) {
  *out = nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::shared_ptr<Connection> connection = Connection::To(socket);
    if (!connection) return RPC_S_SERVER_UNAVAILABLE_HR;
    wire::Request request;
    request.op = wire::Op::kBind;
    request.name = name;
    wire::Reply reply;
    HRESULT hr = connection->Call(request, reply);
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
