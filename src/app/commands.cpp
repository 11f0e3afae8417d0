#include "app/commands.h"

#include "app/host/afx_message_box.h"
#include "app/host/host_api.h"
#include "app/keyword_dispatcher.h"
#include "app/sbond_app.h"
#include "cmd/cmdtest.h"
#include "com/comdef.h"
#include "com/ole_exception.h"
#include "excel/com_report.h"
#include "res/ids.h"
#include "res/res_string.h"
#include "res/resource_scope.h"

namespace {

struct CommandEntry {
  const wchar_t* GlobalName;
  const wchar_t* LocalName;
  int Flags;
  AcRxFunctionPtr Entry;
};

const CommandEntry kCommandTable[] = {
    {L"sbond", L"sbond", ACRX_CMD_MODAL, &SbondCommand},
    {L"sbtest", L"sbtest", ACRX_CMD_MODAL, &SbtestCommand},
};

AcEdCommandStack* CommandStack() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

// Ends a heap-raised framework failure on every way out of its handler.
struct DeleteOnExit {
  CException* e;
  ~DeleteOnExit() {
    if (e) e->Delete();
  }
};

// Runs `body` and reports what escapes it: the three COM and framework
// failures to their reports (the framework raises its own as heap objects,
// ended once reported), anything else to `other`. Nothing leaves: a report
// that fails itself ends the command silently.
template <class Body, class Other>
void RunReported(Body body, Other other) noexcept {
  try {
    try {
      body();
    } catch (_com_error& e) {
      ReportComError(e);
    } catch (COleException* e) {
      DeleteOnExit end{e};
      ReportOleError(*e);
    } catch (COleException& e) {
      ReportOleError(e);
    } catch (COleDispatchException* e) {
      DeleteOnExit end{e};
      ReportDispatchError(*e);
    } catch (COleDispatchException& e) {
      ReportDispatchError(e);
    } catch (CException* e) {
      // Any other framework failure (out of memory) gets the general message.
      DeleteOnExit end{e};
      other();
    } catch (...) {
      other();
    }
  } catch (...) {
  }
}

}  // namespace

void SbondCommand() {
  ResourceScope resources;
  RunReported([] { (void)DispatchKeyword(); },
              [] {
                std::wstring text = theResString.LoadResourceString(ids::strings::kUnexpectedError);
                std::wstring caption = theResString.LoadResourceString(ids::strings::kProblem);
                (void)MessageBoxW(adsw_acadMainWnd(), text.c_str(), caption.c_str(), MB_ICONERROR);
              });
}

void SbtestCommand() {
  RunReported([] { (void)RunExcelTest(); },
              [] {
                (void)MessageBoxW(adsw_acadMainWnd(), L"ERROR: general exception found.", L"Error", MB_ICONERROR);
              });
}

void CSbondApp::RegisterCommands() { AddCommandGroup(); }
void CSbondApp::UnregisterCommands() { RemoveCommandGroup(); }

void AddCommandGroup() {
  AcEdCommandStack* stack = CommandStack();
  if (!stack) return;
  for (const CommandEntry& c : kCommandTable)
    (void)stack->addCommand(kCommandGroup, c.GlobalName, c.LocalName, c.Flags, c.Entry, nullptr, -1, nullptr,
                            nullptr);
}

void RemoveCommandGroup() {
  if (AcEdCommandStack* stack = CommandStack()) (void)stack->removeGroup(kCommandGroup);
}
