// A tiny application module for the host's tests. It registers a command
// group with keyword prompts, defines LISP functions per drawing, queues an
// expression, sends input to execute, and prints what it receives.
// Variants (compile definitions): TESTMOD_API_VERSION (the version it
// answers), TESTMOD_REFUSE_INIT (kInitAppMsg answers kRetError),
// TESTMOD_LOCKED (never unlocks itself).
#include <cwchar>

#include "cad/accmd.h"
#include "cad/acdocman.h"
#include "cad/acedlisp.h"
#include "cad/acedmenu.h"
#include "cad/adslib.h"
#include "cad/host/winmenu.h"
#include "cad/rxapp.h"
#include "cad/rxregistry.h"

#ifndef TESTMOD_API_VERSION
// Default for builds that pass no value; acrxGetApiVersion returns whichever number is in force.
#define TESTMOD_API_VERSION 0x110000
#endif

namespace {

// Holds the appId from the latest acrxEntryPoint call. Resources uses only the address of this
// variable, as a handle value that is not null.
void* g_app = nullptr;

// Looks the stack up on each call. Callers use the result unchecked, so the host must have
// registered this entry before it sends kInitAppMsg.
AcEdCommandStack* Commands() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

void Keywords() {
  // Flag 0 lets a bare Enter through. The <Export> in the prompt is only text: nothing here turns
  // an empty answer into Export, so the printed rc and kw show what the host gave.
  acedInitGet(0, L"Export Import2 Options _ Export Import2 Options");
  ACHAR kw[133];
  int rc = acedGetKword(L"\nChoose [Export/Import2/Options] <Export>: ", kw);
  acutPrintf(L"TESTMOD: kword rc=%d kw=%s\n", rc, kw);
}

void LocalKeywords() {
  // Local keywords differ from the global ones; both forms answer global.
  acedInitGet(RSG_NONULL, L"Sortie eNtree2 _ Export Import2");
  ACHAR kw[133];
  // The two lists pair by position: typing N picks eNtree2, the second local word, and kw receives
  // Import2. RSG_NONULL refuses a bare Enter.
  int rc = acedGetKword(L"\nChoisir [Sortie/eNtree2]: ", kw);
  acutPrintf(L"TESTMOD: kword rc=%d kw=%s\n", rc, kw);
}

void Strings() {
  ACHAR a[133], b[133];
  // With 0 a space ends the input, so a is a single word; the 1 in the next call lets spaces in,
  // and only Enter ends the line.
  int r1 = acedGetString(0, L"\nWord: ", a);
  int r2 = acedGetString(1, L"\nLine: ", b);
  acutPrintf(L"TESTMOD: word rc=%d [%s] line rc=%d [%s]\n", r1, a, r2, b);
}

void Send() {
  AcApDocument* doc = acDocManager->curDocument();
  acutPrintf(L"TESTMOD: quiescent during command=%d\n", doc->isQuiescent() ? 1 : 0);
  // Each \n acts as Enter: the first starts tkw, the second answers its prompt. The underscore
  // marks import2 as a global keyword.
  bool ok = acDocManager->sendStringToExecute(doc, L"tkw\n_import2\n", false, true, true);
  acutPrintf(L"TESTMOD: sent=%d\n", ok ? 1 : 0);
}

void Vars() {
  resbuf rb;
  acedGetVar(L"cmdecho", &rb);
  short old = rb.resval.rint;
  resbuf zero;
  zero.restype = RTSHORT;
  zero.resval.rint = 0;
  int set = acedSetVar(L"CMDECHO", &zero);
  acedGetVar(L"CMDECHO", &rb);
  acutPrintf(L"TESTMOD: cmdecho was %d, set rc=%d, now %d\n", old, set, rb.resval.rint);
  // Arguments are pairs of type and value, closed by RTNONE. LUPREC stays at 3 afterwards; only
  // CMDECHO is put back.
  int cmd = acedCommand(RTSTR, L"_.setvar", RTSTR, L"LUPREC", RTSTR, L"3", RTNONE);
  resbuf lu;
  acedGetVar(L"LUPREC", &lu);
  acutPrintf(L"TESTMOD: acedCommand rc=%d luprec=%d\n", cmd, lu.resval.rint);
  // The list ends after the command name, so setvar has no variable name yet; the line below
  // prints the code this gives.
  int partial = acedCommand(RTSTR, L"_.setvar", RTNONE);
  acutPrintf(L"TESTMOD: partial acedCommand rc=%d\n", partial);
  resbuf back;
  back.restype = RTSHORT;
  back.resval.rint = old;
  acedSetVar(L"CMDECHO", &back);
  resbuf name;
  acedGetVar(L"DWGNAME", &name);
  acutPrintf(L"TESTMOD: dwgname=%s\n", name.resval.rstring);
  // For a string variable acedGetVar allocates the text, and the caller has to free it.
  delete[] name.resval.rstring;
  resbuf bad;
  acutPrintf(L"TESTMOD: unknown var rc=%d\n", acedGetVar(L"NOSUCHVAR", &bad));
}

void Resources() {
  // Pushes once more than it pops: the host reports the imbalance.
  acDocManager->pushResourceHandle(reinterpret_cast<HINSTANCE>(&g_app));
  acDocManager->pushResourceHandle(reinterpret_cast<HINSTANCE>(&g_app));
  acDocManager->popResourceHandle();
  acutPrintf(L"TESTMOD: resources pushed\n");
}

// Has no push of its own. Run after tres, it takes off the handle that tres left behind.
void PopEmpty() { acDocManager->popResourceHandle(); }

void MenuBar() {
  if (acedIsMenuGroupLoaded(L"TESTMENU"))
    acutPrintf(L"TESTMOD: menucmd rc=%d\n", acedMenuCmd(L"P10=+TESTMENU.pop1"));
  // Read after the menu command above, so the list shows the bar as that command left it.
  HMENU bar = GetMenu(adsw_acadMainWnd());
  int n = GetMenuItemCount(bar);
  acutPrintf(L"TESTMOD: menu items=%d", n);
  for (int i = 0; i < n; ++i) {
    // The size counts the terminator, so a caption longer than 63 characters is cut.
    ACHAR text[64];
    GetMenuStringW(bar, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    acutPrintf(L" [%s]", text);
  }
  acutPrintf(L"\nTESTMOD: frame is main window=%d\n",
             acedGetAcadFrame()->GetSafeHwnd() == adsw_acadMainWnd() ? 1 : 0);
}

// Body of the LISP function tmod_add. For (tmod_add 40 2) it walks two nodes and returns 42; with
// no arguments it returns 0, and any node that is not an integer ends the call with an error.
int Add() {
  long sum = 0;
  for (resbuf* rb = acedGetArgs(); rb; rb = rb->rbnext) {
    if (rb->restype == RTSHORT) sum += rb->resval.rint;
    else if (rb->restype == RTLONG) sum += rb->resval.rlong;
    else return acedFail(L"tmod_add takes integers"), RTERROR;
  }
  acedRetInt(static_cast<int>(sum));
  return RTNORM;
}

struct Cmd {
  const ACHAR* name;
  AcRxFunctionPtr fn;
};
// The init loop registers every row, using the name as both global and local name; a new command
// needs only a row here.
const Cmd kCommands[] = {{L"tkw", Keywords},    {L"tkwl", LocalKeywords}, {L"tstr", Strings},
                         {L"tsend", Send},      {L"tvars", Vars},         {L"tres", Resources},
                         {L"tpop", PopEmpty},   {L"tmenu", MenuBar}};

const ACHAR* MessageName(AcRx::AppMsgCode msg) {
  switch (msg) {
    case AcRx::kInitAppMsg: return L"init";
    case AcRx::kUnloadAppMsg: return L"unload";
    case AcRx::kLoadDwgMsg: return L"load dwg";
    case AcRx::kUnloadDwgMsg: return L"unload dwg";
    case AcRx::kInvkSubrMsg: return L"invoke";
    case AcRx::kSaveMsg: return L"save";
    case AcRx::kQuitMsg: return L"quit";
    case AcRx::kPreQuitMsg: return L"prequit";
    default: return L"other";
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return TESTMOD_API_VERSION; }

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg,
                                                                                    void* appId) {
  g_app = appId;
  AcApDocument* doc = acDocManager->curDocument();
  // Without a current document both the space and the title are left out, and the line ends after
  // the message name.
  acutPrintf(L"TESTMOD: %s%s%s\n", MessageName(msg), doc ? L" " : L"", doc ? doc->docTitle() : L"");
  switch (msg) {
    case AcRx::kInitAppMsg: {
#ifdef TESTMOD_REFUSE_INIT
      // Leaves before the unlock and the registrations, so a refused load has no commands to take
      // back.
      return AcRx::kRetError;
#endif
#ifndef TESTMOD_LOCKED
      acrxUnlockApplication(appId);
#endif
      // Declares that the module can work with several drawings open.
      if (auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker")))
        linker->registerAppMDIAware(appId);
      acrxBuildClassHierarchy();
      for (auto& c : kCommands)
        Commands()->addCommand(L"TESTGRP", c.name, c.name, ACRX_CMD_MODAL, c.fn, nullptr, -1, nullptr,
                               nullptr);
      break;
    }
    case AcRx::kUnloadAppMsg:
      // The command entries point at functions in this module, so they have to go before its code
      // is unloaded.
      Commands()->removeGroup(L"TESTGRP");
      break;
    case AcRx::kLoadDwgMsg:
      // Definitions belong to one drawing, so they are made on each kLoadDwgMsg and removed with
      // the same names and codes on kUnloadDwgMsg.
      acedDefun(L"C:tmod_hello", 0);
      acedDefun(L"tmod_add", 1);
      // Ties code 1 straight to Add. Code 0 has no function of its own and arrives as
      // kInvkSubrMsg.
      acedRegFunc(Add, 1);
      // Only queued here; the hello line appears once the host evaluates the expression.
      ads_queueexpr(L"(C:tmod_hello)");
      break;
    case AcRx::kUnloadDwgMsg:
      acedUndef(L"C:tmod_hello", 0);
      acedUndef(L"tmod_add", 1);
      break;
    case AcRx::kInvkSubrMsg: {
      int code = acedGetFunCode();
      if (code == 0) {
        acutPrintf(L"TESTMOD: hello\n");
        // Keeps LISP from printing a nil after the greeting.
        acedRetVoid();
      } else {
        acdbFail(L"Received nonexistent function code.");
        return AcRx::kRetError;
      }
      break;
    }
    default:
      break;
  }
  return AcRx::kRetOK;
}
