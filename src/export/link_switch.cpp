#include "export/link_switch.h"

namespace {

class NoLink final : public ILiveLinkSwitch {
 public:
  HRESULT ConnectLiveLink() override { return E_NOTIMPL; }
  void DisconnectLiveLink() override {}
  bool IsLiveLinkOn() const override { return false; }
};

// Handed over by the application object's constructor, on the main thread.
ILiveLinkSwitch* g_link = nullptr;

}  // namespace

void SetExportLinkSwitch(ILiveLinkSwitch* link) { g_link = link; }

ILiveLinkSwitch& ExportLinkSwitch() {
  static NoLink none;
  return g_link ? *g_link : none;
}
