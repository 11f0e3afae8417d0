#pragma once
// The live link as the exports see it: each export switches it off before
// it writes, an export of typed names switches it on again when it was on,
// and AutoConnect switches it on at the end. The live link is above the
// exports (it applies edits through the import, which reads cells as the
// export writes them), so it is handed to them here.
#include "com/hresult.h"
#include "win/windows.h"

class ILiveLinkSwitch {
 public:
  virtual HRESULT ConnectLiveLink() = 0;
  virtual void DisconnectLiveLink() = 0;
  virtual bool IsLiveLinkOn() const = 0;

 protected:
  ~ILiveLinkSwitch() = default;
};

// The application object hands over its live link (null takes it back).
void SetExportLinkSwitch(ILiveLinkSwitch* link);
// The switch the exports use; until one is handed over (an export's own
// tests), a link that is off and cannot be switched on.
ILiveLinkSwitch& ExportLinkSwitch();
