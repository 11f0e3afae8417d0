// Calls between processes: a server started through LocalServer32, found in
// the running object table, called by member id, raising exceptions, firing
// events into a sink on another thread, refusing calls while busy, and dying
// in the middle of a call.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string_view>
#include <thread>

#include "base/paths.h"
#include "com/activation.h"
#include "com/apartment.h"
#include "com/marshal.h"
#include "com/remote/wire_codec.h"
#include "com/remote/wire_socket.h"
#include "com/running_object_table.h"
#include "sta_thread.h"
#include "test_objects.h"
#include "testsupport/temp_home.h"

extern char** environ;

namespace comtest {
namespace {

void SetClassValue(const std::wstring& path, const std::wstring& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

const std::wstring kClassKey = L"CLSID\\{3D5E7A10-9B2C-4F0E-8A61-2C4D6E8F0A12}";

class Processes : public ::testing::Test {
 protected:
  void SetUp() override {
    // A path with a blank, quoted on the command line as the platform wants.
    std::filesystem::create_directories(home_.path() / "my programs");
    server_ = home_.path() / "my programs" / "com_test_server";
    std::filesystem::create_symlink(sb::test::BuildBin() / "com_test_server", server_);
    SetClassValue(kClassKey + L"\\LocalServer32", L"\"" + server_.wstring() + L"\"");
    ASSERT_EQ(sb::com::RegisterDispatchInterface(DIID_TestEvents, L"TestEvents"), S_OK);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    if (server_pid_ > 0) ::kill(server_pid_, SIGKILL);
    CoUninitialize();
  }
  IDispatch* Start() {
    IDispatch* app = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, 0x17, IID_IDispatch, reinterpret_cast<void**>(&app)), S_OK);
    if (app) server_pid_ = GetI4(app, kProcessId);
    return app;
  }

  sb::test::TempHome home_;
  std::filesystem::path server_;
  pid_t server_pid_ = -1;
};

TEST_F(Processes, AServerStartedThroughItsClassIsFoundRunningAndCalled) {
  IDispatch* app = Start();
  ASSERT_NE(app, nullptr);
  EXPECT_NE(server_pid_, ::getpid());
  EXPECT_EQ(OleRun(app), S_OK);

  IUnknown* running = nullptr;
  ASSERT_EQ(GetActiveObject(CLSID_TestServer, nullptr, &running), S_OK);
  IDispatch* same = nullptr;
  ASSERT_EQ(running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&same)), S_OK);
  running->Release();
  EXPECT_EQ(GetI4(same, kProcessId), server_pid_);
  same->Release();

  VARIANT sum;
  ASSERT_EQ(Call(app, kAdd, DISPATCH_METHOD, {I4(20), I4(22)}, &sum), S_OK);
  EXPECT_EQ(sum.vt, VT_I4);
  EXPECT_EQ(sum.lVal, 42);
  EXPECT_EQ(Call(app, 999, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
  LPOLESTR name = const_cast<LPOLESTR>(L"Add");
  DISPID id = 0;
  EXPECT_EQ(app->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
  EXPECT_EQ(id, kAdd);

  // Texts and a block of cells come back as they went.
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(L"Gr\u00fc\u00dfe \u2013 \U0001F600");
  VARIANT echoed;
  ASSERT_EQ(Call(app, kEcho, DISPATCH_METHOD, {text}, &echoed), S_OK);
  ASSERT_EQ(echoed.vt, VT_BSTR);
  EXPECT_STREQ(echoed.bstrVal, text.bstrVal);
  VariantClear(&echoed);
  VariantClear(&text);

  SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 1}};
  VARIANT block;
  VariantInit(&block);
  block.vt = VT_ARRAY | VT_VARIANT;
  block.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  for (LONG r = 1; r <= 2; ++r)
    for (LONG c = 1; c <= 3; ++c) {
      LONG at[2] = {r, c};
      VARIANT cell = I4(r * 10 + c);
      ASSERT_EQ(SafeArrayPutElement(block.parray, at, &cell), S_OK);
    }
  ASSERT_EQ(Call(app, kEcho, DISPATCH_METHOD, {block}, &echoed), S_OK);
  ASSERT_EQ(echoed.vt, VT_ARRAY | VT_VARIANT);
  ASSERT_EQ(SafeArrayGetDim(echoed.parray), 2u);
  LONG upper = 0;
  SafeArrayGetUBound(echoed.parray, 2, &upper);
  EXPECT_EQ(upper, 3);
  LONG at[2] = {2, 3};
  VARIANT cell;
  VariantInit(&cell);
  ASSERT_EQ(SafeArrayGetElement(echoed.parray, at, &cell), S_OK);
  EXPECT_EQ(cell.lVal, 23);
  VariantClear(&echoed);
  VariantClear(&block);

  // A result that is an object is a proxy to the server's object.
  VARIANT child;
  ASSERT_EQ(Call(app, kChild, DISPATCH_PROPERTYGET, {}, &child), S_OK);
  ASSERT_EQ(child.vt, VT_DISPATCH);
  EXPECT_EQ(GetI4(child.pdispVal, kValue), 7);
  VariantClear(&child);

  // An argument that is an object is called back from the server.
  auto* mine = new FunctionObject([](VARIANT* result) {
    result->vt = VT_I4;
    result->lVal = static_cast<LONG>(GetCurrentThreadId());
    return S_OK;
  });
  VARIANT arg;
  arg.vt = VT_DISPATCH;
  arg.pdispVal = mine;
  VARIANT where;
  EXPECT_EQ(Call(app, kCallBack, DISPATCH_METHOD, {arg}, &where), S_OK);
  EXPECT_EQ(where.lVal, static_cast<LONG>(GetCurrentThreadId()));

  EXCEPINFO excep{};
  EXPECT_EQ(Call(app, kFail, DISPATCH_METHOD, {}, nullptr, &excep), DISP_E_EXCEPTION);
  EXPECT_STREQ(excep.bstrSource, L"TestServer");
  EXPECT_STREQ(excep.bstrDescription, L"The test object refuses.");
  EXPECT_EQ(static_cast<ULONG>(excep.scode), 0x800A03ECu);
  SysFreeString(excep.bstrSource);
  SysFreeString(excep.bstrDescription);

  // Every reference comes back: the server is down to its own objects and
  // our object to our reference, once we let go.
  EXPECT_EQ(GetI4(app, kLiveObjects), 2) << "the application object and its class object";
  app->Release();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (mine->refs() != 1 && std::chrono::steady_clock::now() < limit) {
    PumpMessages();
    Sleep(2);
  }
  EXPECT_EQ(mine->refs(), 1u);
  mine->Release();
}

// A sink on a thread of its own, subscribed to the running test server.
struct Subscribed {
  Sink* sink = nullptr;
  DWORD cookie = 0;
  HRESULT advised = E_FAIL;
  IConnectionPoint* point = nullptr;
  StaThread thread{[this] {
    sink = new Sink;
    IUnknown* running = nullptr;
    IConnectionPointContainer* container = nullptr;
    if (GetActiveObject(CLSID_TestServer, nullptr, &running) != S_OK) return;
    running->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    running->Release();
    if (!container) return;
    container->FindConnectionPoint(DIID_TestEvents, &point);
    container->Release();
    if (point) advised = point->Advise(static_cast<IDispatch*>(sink), &cookie);
  }};
};

TEST_F(Processes, EventsArriveInTheSinksApartmentAndCanCallBack) {
  IDispatch* app = Start();
  ASSERT_NE(app, nullptr);
  Subscribed subscribed;
  Sink* sink = subscribed.sink;
  DWORD cookie = subscribed.cookie;
  IConnectionPoint* point = subscribed.point;
  StaThread& sink_thread = subscribed.thread;
  ASSERT_EQ(subscribed.advised, S_OK);
  EXPECT_NE(cookie, 0u);

  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(L"B2");
  VARIANT called;
  ASSERT_EQ(Call(app, kFire, DISPATCH_METHOD, {text}, &called), S_OK);
  VariantClear(&text);
  EXPECT_EQ(called.lVal, 1) << "one sink subscribed";
  EXPECT_EQ(sink->events.load(), 1);
  EXPECT_EQ(sink->thread.load(), sink_thread.id()) << "the event ran in the sink's apartment";
  EXPECT_EQ(sink->text, L"B2");
  EXPECT_EQ(sink->child_call, S_OK) << "the sink called the server's object back during the event";
  EXPECT_EQ(sink->child_value, 42);

  // Unsubscribe from the sink's own thread, where the point's proxy lives.
  HRESULT unadvised = E_FAIL;
  sink_thread.Run([&] {
    unadvised = point->Unadvise(cookie);
    point->Release();
  });
  ASSERT_EQ(Call(app, kFire, DISPATCH_METHOD, {I4(1)}, &called), S_OK);
  EXPECT_EQ(unadvised, S_OK);
  EXPECT_EQ(called.lVal, 0) << "nobody subscribed any more";
  sink_thread.Stop();
  EXPECT_EQ(sink->refs(), 1u) << "the server gave back its reference to the sink";
  sink->Release();
  app->Release();
}

TEST_F(Processes, ABusyServerRejectsCallsUntilItIsFree) {
  IDispatch* app = Start();
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(Call(app, kBusyFor, DISPATCH_METHOD, {I4(300)}), S_OK);
  VARIANT sum;
  EXPECT_EQ(Call(app, kAdd, DISPATCH_METHOD, {I4(1), I4(2)}, &sum), RPC_E_CALL_REJECTED);
  // It takes calls again once it is free (bounded wait, no timing claim).
  HRESULT hr = RPC_E_CALL_REJECTED;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (hr == RPC_E_CALL_REJECTED && std::chrono::steady_clock::now() < limit) {
    Sleep(20);
    hr = Call(app, kAdd, DISPATCH_METHOD, {I4(1), I4(2)}, &sum);
  }
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(sum.lVal, 3);
  app->Release();
}

// A server that serves nobody for a while still takes the calls a sink makes
// back while that server's event is delivered to it, for they are part of
// the event; and it still answers the count of type information, by which a
// client holding a link sees that it runs.
TEST_F(Processes, AServerThatAdmitsNobodyStillTakesTheCallsOfItsOwnEventsSink) {
  IDispatch* app = Start();
  ASSERT_NE(app, nullptr);
  Subscribed subscribed;
  ASSERT_EQ(subscribed.advised, S_OK);
  VARIANT called;
  ASSERT_EQ(Call(app, kTurnAway, DISPATCH_METHOD, {I4(2000), I4(5)}, &called), S_OK);
  EXPECT_EQ(called.lVal, 1);
  EXPECT_EQ(subscribed.sink->events.load(), 1);
  EXPECT_EQ(subscribed.sink->child_call, S_OK) << "the sink's call back during the event was refused";
  EXPECT_EQ(subscribed.sink->child_value, 42);
  VARIANT sum;
  EXPECT_EQ(Call(app, kAdd, DISPATCH_METHOD, {I4(1), I4(2)}, &sum), RPC_E_CALL_REJECTED) << "nobody else is admitted";
  UINT count = 7;
  EXPECT_EQ(app->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);

  // Once it serves again, unsubscribe, so that every reference comes back.
  HRESULT hr = RPC_E_CALL_REJECTED;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (hr == RPC_E_CALL_REJECTED && std::chrono::steady_clock::now() < limit) {
    Sleep(20);
    hr = Call(app, kAdd, DISPATCH_METHOD, {I4(1), I4(2)}, &sum);
  }
  ASSERT_EQ(hr, S_OK);
  HRESULT unadvised = E_FAIL;
  subscribed.thread.Run([&] {
    unadvised = subscribed.point->Unadvise(subscribed.cookie);
    subscribed.point->Release();
  });
  EXPECT_EQ(unadvised, S_OK);
  subscribed.thread.Stop();
  subscribed.sink->Release();
  app->Release();
}

// The socket of the running test server, from its registration.
std::filesystem::path ServerSocketPath() {
  std::ifstream in(sb::RuntimeDir() / "running" / "{3D5E7A10-9B2C-4F0E-8A61-2C4D6E8F0A12}");
  std::string pid, socket;
  std::getline(in, pid);
  std::getline(in, socket);
  return socket;
}

TEST_F(Processes, AServerKilledInTheMiddleOfACallLeavesItsCallersGoingOn) {
  IDispatch* app = Start();
  ASSERT_NE(app, nullptr);
  const pid_t pid = server_pid_;
  const std::filesystem::path old_socket = ServerSocketPath();
  std::thread killer([pid] {
    Sleep(100);
    ::kill(pid, SIGKILL);
  });
  EXPECT_EQ(Call(app, kSleep, DISPATCH_METHOD, {I4(60000)}), RPC_S_SERVER_UNAVAILABLE_HR);
  killer.join();
  server_pid_ = -1;
  EXPECT_EQ(static_cast<ULONG>(RPC_S_SERVER_UNAVAILABLE_HR), 0x800706BAu);
  HRESULT hr = S_OK;
  GetI4(app, kProcessId, &hr);
  EXPECT_EQ(hr, RPC_S_SERVER_UNAVAILABLE_HR);
  EXPECT_EQ(OleRun(app), RPC_S_SERVER_UNAVAILABLE_HR);
  app->Release();
  IUnknown* running = nullptr;
  EXPECT_EQ(GetActiveObject(CLSID_TestServer, nullptr, &running), MK_E_UNAVAILABLE);
  EXPECT_FALSE(std::filesystem::exists(sb::RuntimeDir() / "running" / "{3D5E7A10-9B2C-4F0E-8A61-2C4D6E8F0A12}"))
      << "the dead server's entry is cleaned up";

  // A new server starts in its place, and clears the dead one's socket away.
  app = Start();
  ASSERT_NE(app, nullptr);
  EXPECT_NE(server_pid_, pid);
  EXPECT_FALSE(std::filesystem::exists(old_socket));
  app->Release();
}

// The pid of the server the running object table names now; 0 when none.
pid_t RunningServerPid() {
  IUnknown* running = nullptr;
  if (GetActiveObject(CLSID_TestServer, nullptr, &running) != S_OK) return 0;
  IDispatch* app = nullptr;
  HRESULT hr = running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&app));
  running->Release();
  if (FAILED(hr)) return 0;
  const pid_t pid = GetI4(app, kProcessId);
  app->Release();
  return pid;
}

TEST_F(Processes, TheRunningObjectIsLookedUpAfreshWhenAnotherServerRegistersOverIt) {
  IDispatch* first = Start();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(RunningServerPid(), server_pid_);
  ASSERT_EQ(RunningServerPid(), server_pid_) << "the same again, the registration unchanged";

  // A second server of the class, started by hand, registers over the
  // first: its entry is as long as the first's and may well be written in
  // the same tick of the file times.
  char* argv[] = {const_cast<char*>(server_.c_str()), nullptr};
  pid_t second = -1;
  ASSERT_EQ(posix_spawn(&second, server_.c_str(), nullptr, nullptr, argv, environ), 0);
  pid_t seen = server_pid_;
  for (int i = 0; i < 2000 && seen != second; ++i) {
    Sleep(5);
    seen = RunningServerPid();
  }
  EXPECT_EQ(seen, second);

  // Gone, its entry left behind: the lookup finds it stale and removes it.
  ::kill(second, SIGKILL);
  ::waitpid(second, nullptr, 0);
  EXPECT_EQ(RunningServerPid(), 0);
  EXPECT_FALSE(std::filesystem::exists(sb::RuntimeDir() / "running" / "{3D5E7A10-9B2C-4F0E-8A61-2C4D6E8F0A12}"));
  first->Release();
}

TEST_F(Processes, AMalformedMessageDropsOnlyItsConnection) {
  IDispatch* app = Start();
  ASSERT_NE(app, nullptr);
  sb::com::wire::UniqueFd raw = sb::com::wire::Connect(ServerSocketPath());
  ASSERT_TRUE(raw);
  const std::uint8_t garbage[] = {5, 0, 0, 0, 0x77, 1, 2, 3, 4};
  ASSERT_EQ(::send(raw.get(), garbage, sizeof garbage, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof garbage));
  std::vector<std::uint8_t> body;
  EXPECT_EQ(sb::com::wire::ReadFrame(raw.get(), body), sb::com::wire::ReadStatus::kClosed);

  sb::com::wire::UniqueFd big = sb::com::wire::Connect(ServerSocketPath());
  const std::uint8_t too_long[] = {0xFF, 0xFF, 0xFF, 0x7F};
  ASSERT_EQ(::send(big.get(), too_long, sizeof too_long, MSG_NOSIGNAL), 4);
  EXPECT_EQ(sb::com::wire::ReadFrame(big.get(), body), sb::com::wire::ReadStatus::kClosed);

  VARIANT sum;
  EXPECT_EQ(Call(app, kAdd, DISPATCH_METHOD, {I4(2), I4(3)}, &sum), S_OK) << "the others are still served";
  EXPECT_EQ(sum.lVal, 5);
  app->Release();
}

TEST_F(Processes, AMessageLongerThanTheSharedRingGoesThroughWholeBothWays) {
  IDispatch* app = Start();
  ASSERT_NE(app, nullptr);
  // Three times what a ring holds, each way: written and read in pieces,
  // the writer waiting for room as the reader goes.
  std::wstring big(3u << 20, L'x');
  for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<wchar_t>(L'a' + i % 26);
  big.back() = L'\u00e9';
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocStringLen(big.data(), static_cast<UINT>(big.size()));
  VARIANT echoed;
  ASSERT_EQ(Call(app, kEcho, DISPATCH_METHOD, {text}, &echoed), S_OK);
  VariantClear(&text);
  ASSERT_EQ(echoed.vt, VT_BSTR);
  EXPECT_TRUE(std::wstring_view(echoed.bstrVal, SysStringLen(echoed.bstrVal)) == big);
  VariantClear(&echoed);
  VARIANT sum;
  EXPECT_EQ(Call(app, kAdd, DISPATCH_METHOD, {I4(2), I4(3)}, &sum), S_OK) << "and the next call as usual";
  EXPECT_EQ(sum.lVal, 5);
  app->Release();
}

// Whether the peer ends the connection within `ms` (and sends nothing).
bool EndedByPeer(int fd, int ms) {
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, ms) != 1) return false;
  std::uint8_t byte;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST_F(Processes, SharedRingsThatAreNotFitForUseDropOnlyTheirConnection) {
  IDispatch* app = Start();
  ASSERT_NE(app, nullptr);
  // The first message of a client that hands over its rings.
  const std::uint8_t hello[] = {10, 0, 0, 0, 's', 'b', '-', 'r', 'i', 'n', 'g', 's', '/', '1'};

  sb::com::wire::UniqueFd bare = sb::com::wire::Connect(ServerSocketPath());
  ASSERT_TRUE(bare);
  ASSERT_EQ(::send(bare.get(), hello, sizeof hello, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof hello));
  EXPECT_TRUE(EndedByPeer(bare.get(), 10000)) << "rings announced without their memory";

  // Memory the client could still shrink under the server's feet.
  const int memory = ::memfd_create("unsealed", MFD_CLOEXEC);
  ASSERT_GE(memory, 0);
  ASSERT_EQ(::ftruncate(memory, 4096 + (2 << 20)), 0);
  sb::com::wire::UniqueFd unsealed = sb::com::wire::Connect(ServerSocketPath());
  ASSERT_TRUE(unsealed);
  ASSERT_TRUE(sb::com::wire::WriteWithDescriptor(unsealed.get(), hello, memory));
  ::close(memory);
  EXPECT_TRUE(EndedByPeer(unsealed.get(), 10000)) << "rings in memory that is not sealed";

  VARIANT sum;
  EXPECT_EQ(Call(app, kAdd, DISPATCH_METHOD, {I4(2), I4(3)}, &sum), S_OK) << "the others are still served";
  EXPECT_EQ(sum.lVal, 5);
  app->Release();
}

TEST_F(Processes, AClientWithoutSharedMemoryIsServedOverTheSocket) {
  IDispatch* app = Start();
  ASSERT_NE(app, nullptr);
  // No rings handed over: requests and replies travel as socket frames.
  sb::com::wire::UniqueFd plain = sb::com::wire::Connect(ServerSocketPath());
  ASSERT_TRUE(plain);
  sb::com::wire::Request bind;
  bind.op = sb::com::wire::Op::kBind;
  bind.call = 7;
  bind.name = "active:{3D5E7A10-9B2C-4F0E-8A61-2C4D6E8F0A12}";
  std::vector<std::uint8_t> body;
  ASSERT_TRUE(sb::com::wire::Encode(bind, body));
  ASSERT_TRUE(sb::com::wire::WriteFrame(plain.get(), body));
  ASSERT_EQ(sb::com::wire::ReadFrame(plain.get(), body), sb::com::wire::ReadStatus::kOk);
  auto answer = sb::com::wire::Decode(body);
  ASSERT_TRUE(answer);
  const auto* reply = std::get_if<sb::com::wire::Reply>(&*answer);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(reply->call, 7u);
  EXPECT_EQ(reply->hr, S_OK);
  EXPECT_EQ(reply->result.object.owner, sb::com::wire::ObjRef::Owner::kSender) << "the running object itself";
  app->Release();
}

TEST_F(Processes, APeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  IDispatch* app = Start();
  ASSERT_NE(app, nullptr);
  const std::filesystem::path socket = ServerSocketPath();
  // Open the way to the socket for this test only, so that the server's own
  // peer check is what stands between the other user and the server.
  ::chmod(home_.path().c_str(), 0755);
  ::chmod(socket.parent_path().c_str(), 0755);
  ::chmod(socket.c_str(), 0666);
  // A well-formed bind request, made before the fork; a refused peer gets
  // no answer, only the end of the connection.
  sb::com::wire::Request bind;
  bind.op = sb::com::wire::Op::kBind;
  bind.name = "active:{3D5E7A10-9B2C-4F0E-8A61-2C4D6E8F0A12}";
  std::vector<std::uint8_t> body;
  ASSERT_TRUE(sb::com::wire::Encode(bind, body));
  const auto size = static_cast<std::uint32_t>(body.size());
  body.insert(body.begin(), {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                             static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)});
  pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(91);
    timeval limit{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    (void)::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
    char reply[16];
    ssize_t n = ::recv(fd, reply, sizeof reply, 0);
    ::_exit(n <= 0 ? 0 : 92);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the server closed the other user's connection unanswered";
  HRESULT hr = S_OK;
  EXPECT_EQ(GetI4(app, kProcessId, &hr), server_pid_);
  app->Release();
}

TEST_F(Processes, AnInprocServerIsLoadedWhenTheContextAllowsIt) {
  SetClassValue(kClassKey + L"\\InprocServer32", (sb::test::BuildBin() / "com_test_inproc.so").wstring());
  IDispatch* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, 0x17, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
  EXPECT_EQ(GetI4(object, kProcessId), ::getpid()) << "in this process";
  EXPECT_EQ(GetI4(object, kThreadId), static_cast<LONG>(GetCurrentThreadId())) << "and this apartment";
  object->Release();
  // Without the in-process contexts the local server is started instead.
  object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  server_pid_ = GetI4(object, kProcessId);
  EXPECT_NE(server_pid_, ::getpid());
  object->Release();
}

TEST_F(Processes, ActivationFailuresAnswerThePlatformsCodes) {
  IUnknown* object = nullptr;
  // {3D5E7A1F-...}: a class nobody registered.
  const CLSID unknown = {0x3D5E7A1F, 0x9B2C, 0x4F0E, {0x8A, 0x61, 0x2C, 0x4D, 0x6E, 0x8F, 0x0A, 0x12}};
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, 0x17, IID_IUnknown, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG)
      << "only a local server is registered";

  SetClassValue(kClassKey + L"\\LocalServer32", L"/bin/false --ignored");
  EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, 0x17, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CO_E_SERVER_EXEC_FAILURE)
      << "the program ended without registering";
  SetClassValue(kClassKey + L"\\LocalServer32", L"\"" + (home_.path() / "no such program").wstring() + L"\"");
  EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, 0x17, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CO_E_SERVER_EXEC_FAILURE);

  ::setenv("SHEETBOND_COM_SERVER_TIMEOUT_MS", "200", 1);
  SetClassValue(kClassKey + L"\\LocalServer32", L"\"" + server_.wstring() + L"\" --never-register");
  EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, 0x17, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CO_E_SERVER_EXEC_FAILURE)
      << "the program did not register in time";
  ::unsetenv("SHEETBOND_COM_SERVER_TIMEOUT_MS");

  SetClassValue(kClassKey + L"\\InprocServer32", (sb::test::BuildBin() / "libsb_base.so").wstring());
  EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CO_E_ERRORINDLL)
      << "a module without DllGetClassObject";
  SetClassValue(kClassKey + L"\\InprocServer32", (home_.path() / "missing.so").wstring());
  EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CO_E_DLLNOTFOUND);
  EXPECT_EQ(object, nullptr);
  IUnknown* running = nullptr;
  EXPECT_EQ(GetActiveObject(CLSID_TestServer, nullptr, &running), MK_E_UNAVAILABLE);
}

}  // namespace
}  // namespace comtest
