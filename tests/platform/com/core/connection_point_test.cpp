/*
 * Checks that a connection point takes subscribers, fires calls to them, lists them and lets them
 * go, with the reference counts on both sides back at zero in the end. A Source owns one point for
 * kEvents and hands it out through FindConnectionPoint; Sinks subscribe with Advise and record the
 * member id of each fired call. The sinks are declared outside the source's scope, so they outlive
 * it and their counts can still be read after its destruction.
 */
#include "com/connection_point_impl.h"

#include <gtest/gtest.h>

#include "counting_object.h"

namespace {

// {6A1B8D0E-2C4F-4E59-9A33-7B1C0D2E3F41}: an outgoing dispinterface.
constexpr IID kEvents = {0x6A1B8D0E, 0x2C4F, 0x4E59, {0x9A, 0x33, 0x7B, 0x1C, 0x0D, 0x2E, 0x3F, 0x41}};

// A sink that answers the event interface as its IDispatch.
class Sink : public comtest::CountingObject {
 public:
  explicit Sink(bool answersEvents = true) : answersEvents_(answersEvents) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // A sink built with false falls through to the base class, which answers kEvents with
    // E_NOINTERFACE; that is how the test gets a refused Advise.
    if (answersEvents_ && riid == kEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return CountingObject::QueryInterface(riid, ppv);
  }

 private:
  bool answersEvents_;
};

class Source : public IConnectionPointContainer {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IConnectionPointContainer) {
      *ppv = static_cast<IConnectionPointContainer*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Only counts: the source lives on the stack, so zero must not delete it.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
    return sb::com::CreateEnumConnectionPoints({&point}, ppEnum);
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
    if (riid != point.iid()) {
      *ppCP = nullptr;
      return CONNECT_E_NOCONNECTION;
    }
    *ppCP = &point;
    point.AddRef();
    return S_OK;
  }

  long refs = 0;
  sb::com::ConnectionPoint point{this, kEvents};
};

TEST(ConnectionPoint, AdviseFireUnadvise) {
  Sink first, second, deaf(false);
  {
    Source source;
    IConnectionPoint* cp = nullptr;
    EXPECT_EQ(source.FindConnectionPoint(IID_IDispatch, &cp), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(source.FindConnectionPoint(kEvents, &cp), S_OK);
    EXPECT_EQ(source.refs, 1) << "the point shares its owner's count";

    DWORD a = 0, b = 0, c = 0;
    ASSERT_EQ(cp->Advise(&first, &a), S_OK);
    ASSERT_EQ(cp->Advise(&second, &b), S_OK);
    // The deaf sink has no kEvents interface to call, so it is turned away and its cookie stays 0,
    // a value the accepted sinks did not get.
    EXPECT_EQ(cp->Advise(&deaf, &c), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(c, 0u);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(first.refs, 1);

    // The result is the number of sinks reached: two now, one after the first has left.
    EXPECT_EQ(source.point.FireInvoke(0x61C, nullptr), 2);
    EXPECT_EQ(first.invoked, std::vector<DISPID>{0x61C});

    IEnumConnections* connections = nullptr;
    ASSERT_EQ(cp->EnumConnections(&connections), S_OK);
    CONNECTDATA data[3];
    ULONG fetched = 0;
    // Asking for three with two subscribed gives S_FALSE, and only the first two entries are
    // filled. Each holds a reference in pUnk; without the releases below, the counts could not get
    // back to 0.
    EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(data[0].dwCookie, a);
    for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();
    connections->Release();

    EXPECT_EQ(cp->Unadvise(a), S_OK);
    EXPECT_EQ(cp->Unadvise(a), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(first.refs, 0);
    EXPECT_EQ(source.point.FireInvoke(0x61C, nullptr), 1);
    EXPECT_EQ(first.invoked.size(), 1u);
    cp->Release();
    // The second sink is still subscribed here: a subscription holds the sink, not the source.
    EXPECT_EQ(source.refs, 0);
  }
  EXPECT_EQ(second.refs, 0) << "the point ends its subscriptions when its owner goes";
  EXPECT_EQ(deaf.refs, 0);
}

}  // namespace
