// A tiny application module for the host's tests. It registers a command
// group with keyword prompts, defines LISP functions per drawing, queues an
// expression, sends input to execute, and prints what it receives.
// Variants (compile definitions): TESTMOD_API_VERSION (the version it
// answers), TESTMOD_REFUSE_INIT (kInitAppMsg answers kRetError),
// TESTMOD_LOCKED (never unlocks itself), TESTMOD_REFUSE_ATTACH (its attach
// entry answers FALSE).
#include <cwchar>

#include "cad/accmd.h"
#include "cad/acedss.h"
#include "cad/dbmain.h"
#include "cad/acdocman.h"
#include "cad/acedlisp.h"
#include "cad/acedmenu.h"
#include "cad/adslib.h"
#include "cad/host/winmenu.h"
#include "cad/rxapp.h"
#include "cad/rxregistry.h"
#include "win/module.h"
#include "win/msgbox.h"
#include "win/timer.h"

#ifndef TESTMOD_API_VERSION
// Used only when the build passes no version of its own, so a variant can make acrxGetApiVersion
// answer another number without touching this source.
#define TESTMOD_API_VERSION 0x110000
#endif

namespace {

// Set from appId on each entry point message. Resources uses the address of this variable, not its
// value, as a non-null module handle.
void* g_app = nullptr;

// Looks the command stack up by name on each call. The result is used without a null test, so the
// host must have registered the stack before it sends kInitAppMsg.
AcEdCommandStack* Commands() {
  return AcEdCommandStack::cast(acrxSysRegistry()->at(L"ACAD_REGISTERED_COMMANDS"));
}

void Keywords() {
  // Words before the underscore are local keywords, those after it global, paired by position.
  // Flags of 0 leave a bare Enter allowed, and the setting holds for the next acedGet call only.
  acedInitGet(0, L"Export Import2 Options _ Export Import2 Options");
  ACHAR kw[133];
  int rc = acedGetKword(L"\nChoose [Export/Import2/Options] <Export>: ", kw);
  acutPrintf(L"TESTMOD: kword rc=%d kw=%s\n", rc, kw);
}

// RSG_NONULL refuses the bare Enter that Keywords accepts. The lists pair by position, so "Sortie"
// gives Export, and "N", the capital in eNtree2, gives Import2.
void LocalKeywords() {
  // Local keywords differ from the global ones; both forms answer global.
  acedInitGet(RSG_NONULL, L"Sortie eNtree2 _ Export Import2");
  ACHAR kw[133];
  int rc = acedGetKword(L"\nChoisir [Sortie/eNtree2]: ", kw);
  acutPrintf(L"TESTMOD: kword rc=%d kw=%s\n", rc, kw);
}

void Strings() {
  ACHAR a[133], b[133];
  // With 0 a space ends the input, so one word is read; the 1 in the next call keeps spaces, and
  // only Enter ends the line.
  int r1 = acedGetString(0, L"\nWord: ", a);
  int r2 = acedGetString(1, L"\nLine: ", b);
  acutPrintf(L"TESTMOD: word rc=%d [%s] line rc=%d [%s]\n", r1, a, r2, b);
}

void Send() {
  AcApDocument* doc = acDocManager->curDocument();
  // The calling command is still active here, so this shows the opposite state to the one Tick
  // prints from an idle prompt.
  acutPrintf(L"TESTMOD: quiescent during command=%d\n", doc->isQuiescent() ? 1 : 0);
  // Each \n acts as Enter: the first starts tkw, the second answers its keyword prompt with the
  // global form _import2. The text waits until this command has returned, so "sent=1" is printed
  // before the output of tkw.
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
  // The argument list must end with RTNONE. The call answers both SETVAR prompts, so LUPREC should
  // read 3 just below.
  int cmd = acedCommand(RTSTR, L"_.setvar", RTSTR, L"LUPREC", RTSTR, L"3", RTNONE);
  resbuf lu;
  acedGetVar(L"LUPREC", &lu);
  acutPrintf(L"TESTMOD: acedCommand rc=%d luprec=%d\n", cmd, lu.resval.rint);
  // The list ends while SETVAR still wants a variable name, to show which code an unfinished
  // command gives.
  int partial = acedCommand(RTSTR, L"_.setvar", RTNONE);
  acutPrintf(L"TESTMOD: partial acedCommand rc=%d\n", partial);
  resbuf back;
  back.restype = RTSHORT;
  back.resval.rint = old;
  acedSetVar(L"CMDECHO", &back);
  resbuf name;
  acedGetVar(L"DWGNAME", &name);
  acutPrintf(L"TESTMOD: dwgname=%s\n", name.resval.rstring);
  // The text of a string variable belongs to the caller and is freed here; the integer results
  // above hold no memory.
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

// Pushes nothing of its own before the pop, the opposite imbalance to the one in Resources.
void PopEmpty() { acDocManager->popResourceHandle(); }

void MenuBar() {
  // The extra popup is placed only when the group is loaded; otherwise the bar is listed as it
  // stands.
  if (acedIsMenuGroupLoaded(L"TESTMENU"))
    acutPrintf(L"TESTMOD: menucmd rc=%d\n", acedMenuCmd(L"P10=+TESTMENU.pop1"));
  HMENU bar = GetMenu(adsw_acadMainWnd());
  int n = GetMenuItemCount(bar);
  acutPrintf(L"TESTMOD: menu items=%d", n);
  for (int i = 0; i < n; ++i) {
    ACHAR text[64];
    GetMenuStringW(bar, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    acutPrintf(L" [%s]", text);
  }
  acutPrintf(L"\nTESTMOD: frame is main window=%d\n",
             acedGetAcadFrame()->GetSafeHwnd() == adsw_acadMainWnd() ? 1 : 0);
}

// Sums a linked list of arguments, so (tmod_add 40 2) answers 42 and an empty list answers 0. On
// another type, the comma expression reports through acedFail and then returns RTERROR.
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

// A block "DOOR" with an attribute definition NUM and a constant KIND, a
// multiple insert of it and a text, in the current drawing.
void MakeBlock() {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* table = nullptr;
  if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) return;
  auto* block = new AcDbBlockTableRecord();
  (void)block->setName(L"DOOR");
  AcDbObjectId block_id;
  // The table is closed before the result is tested, so it is not left open on either path. After
  // a failed add the record still belongs to this function and must be deleted; after a good one
  // the database owns it.
  Acad::ErrorStatus es = table->add(block_id, block);
  (void)table->close();
  if (es != Acad::eOk) {
    acutPrintf(L"TESTMOD: block add failed\n");
    delete block;
    return;
  }
  auto* num = new AcDbAttributeDefinition();
  (void)num->setTag(L"NUM");
  (void)num->setPrompt(L"Door number");
  (void)num->setTextString(L"1");
  (void)num->setPosition(AcGePoint3d(1, 0, 0));
  (void)block->appendAcDbEntity(num);
  (void)num->close();
  auto* kind = new AcDbAttributeDefinition();
  (void)kind->setTag(L"KIND");
  (void)kind->setTextString(L"wood");
  (void)kind->setConstant(true);
  (void)block->appendAcDbEntity(kind);
  (void)kind->close();
  (void)block->close();
  // Model space is opened only once the block is complete and closed; from here the block is
  // reached through block_id alone.
  AcDbBlockTableRecord* model = nullptr;
  if (acdbOpenObject(model, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return;
  auto* grid = new AcDbMInsertBlock(AcGePoint3d(50, 50, 0), block_id);
  (void)grid->setRows(2);
  (void)model->appendAcDbEntity(grid);
  // An entity gets its handle when it is appended, and its pointer must not be used after close,
  // so the print has to stand between the two.
  acutPrintf(L"TESTMOD: minsert %s\n", grid->handle().text().c_str());
  (void)grid->close();
  auto* text = new AcDbText();
  (void)text->setTextString(L"label");
  (void)text->setPosition(AcGePoint3d(2, 2, 0));
  (void)model->appendAcDbEntity(text);
  acutPrintf(L"TESTMOD: text %s\n", text->handle().text().c_str());
  (void)text->close();
  (void)model->close();
}

// Selection as the export's reference selection does it: the pick-first
// set when there is one, else the prompt, block references only.
void Select() {
  // Group code 0 is the entity type and the final 0 ends the list. Both acedSSGet calls share the
  // list, so it is released only after the second.
  resbuf* filter = acutBuildList(RTDXF0, L"INSERT", 0);
  ads_name ss;
  int rc = acedSSGet(L"_I", nullptr, nullptr, filter, ss);
  acutPrintf(L"TESTMOD: implied rc=%d\n", rc);
  if (rc != RTNORM) rc = acedSSGet(L"", nullptr, nullptr, filter, ss);
  acutRelRb(filter);
  acutPrintf(L"TESTMOD: ssget rc=%d\n", rc);
  if (rc != RTNORM) return;
  std::int32_t n = 0;
  acedSSLength(ss, &n);
  for (std::int32_t i = 0; i < n; ++i) {
    ads_name ent;
    AcDbObjectId id;
    if (acedSSName(ss, i, ent) != RTNORM || acdbGetObjectId(id, ent) != Acad::eOk) continue;
    acutPrintf(L"TESTMOD: selected %s\n", id.handle().text().c_str());
  }
  // Freed twice on purpose: the second call shows what a selection set name that is no longer
  // valid answers.
  int first = acedSSFree(ss);
  int second = acedSSFree(ss);
  acutPrintf(L"TESTMOD: %d selected, free rc=%d then %d\n", n, first, second);
}

void Tick(HWND, UINT, UINT_PTR id, DWORD) {
  // A timer repeats until it is killed. Stopping it first makes this a single tick, so the
  // expression below is sent once.
  KillTimer(nullptr, id);
  AcApDocument* doc = acDocManager->curDocument();
  acutPrintf(L"TESTMOD: tick quiescent=%d\n", doc && doc->isQuiescent() ? 1 : 0);
  if (doc) acDocManager->sendStringToExecute(doc, L"(tmod_add 40 2)\n", false, true, true);
}

void Box() {
  // MB_DEFBUTTON2 makes No the default button. The answer prints as 6 for Yes and 7 for No.
  int answer = MessageBoxW(adsw_acadMainWnd(), L"Replace the block?", L"Sheetbond",
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  acutPrintf(L"TESTMOD: box answer=%d\n", answer);
}

void StartTimer() {
  // With no window the requested id 0 is ignored and the system picks one, which Tick receives and
  // must pass to KillTimer. Zero as the result means failure.
  UINT_PTR id = SetTimer(nullptr, 0, 50, Tick);
  acutPrintf(L"TESTMOD: timer %s\n", id ? L"started" : L"failed");
}

void GlobalNamed() { acutPrintf(L"TESTMOD: global command ran\n"); }

struct Cmd {
  const ACHAR* name;
  AcRxFunctionPtr fn;
};
// The init message registers each row with the same global and local name, so a new test command
// needs only a function and a row here.
const Cmd kCommands[] = {{L"tkw", Keywords},    {L"tkwl", LocalKeywords}, {L"tstr", Strings},
                         {L"tsend", Send},      {L"tvars", Vars},         {L"tres", Resources},
                         {L"tpop", PopEmpty},   {L"tmenu", MenuBar},      {L"tmkblock", MakeBlock},
                         {L"tss", Select},      {L"ttimer", StartTimer},  {L"tbox", Box}};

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

#ifdef TESTMOD_REFUSE_ATTACH
// Only the process attach is refused; other reasons still answer TRUE.
extern "C" __attribute__((visibility("default"))) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}
#endif

extern "C" __attribute__((visibility("default"))) int acrxGetApiVersion() { return TESTMOD_API_VERSION; }

extern "C" __attribute__((visibility("default"))) AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg,
                                                                                    void* appId) {
  g_app = appId;
  AcApDocument* doc = acDocManager->curDocument();
  // Printed before the message is acted on, so a refused init leaves a trace too. The title is
  // added only when there is a current document.
  acutPrintf(L"TESTMOD: %s%s%s\n", MessageName(msg), doc ? L" " : L"", doc ? doc->docTitle() : L"");
  switch (msg) {
    case AcRx::kInitAppMsg: {
#ifdef TESTMOD_REFUSE_INIT
      // Returns before anything is registered, so a refused init leaves no commands behind.
      return AcRx::kRetError;
#endif
#ifndef TESTMOD_LOCKED
      // An application stays locked in memory until it unlocks itself, so without this call it
      // could not be unloaded on request.
      acrxUnlockApplication(appId);
#endif
      if (auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker")))
        linker->registerAppMDIAware(appId);
      acrxBuildClassHierarchy();
      for (auto& c : kCommands)
        Commands()->addCommand(L"TESTGRP", c.name, c.name, ACRX_CMD_MODAL, c.fn, nullptr, -1, nullptr,
                               nullptr);
      // A command whose local name differs from its global one.
      Commands()->addCommand(L"TESTGRP", L"tglobal", L"tlokal", ACRX_CMD_MODAL, GlobalNamed, nullptr, -1,
                             nullptr, nullptr);
      // The loop above has already taken the global name tkw, while the local name tkw2 is new;
      // the code printed is the stack's answer to a repeated global name.
      acutPrintf(L"TESTMOD: duplicate add rc=%d\n",
                 Commands()->addCommand(L"TESTGRP", L"tkw", L"tkw2", ACRX_CMD_MODAL, GlobalNamed, nullptr,
                                        -1, nullptr, nullptr));
      break;
    }
    case AcRx::kUnloadAppMsg:
      // The stack holds pointers to functions in this module, so they must go before its code is
      // unmapped.
      Commands()->removeGroup(L"TESTGRP");
      break;
    case AcRx::kLoadDwgMsg:
      acedDefun(L"C:tmod_hello", 0);
      acedDefun(L"tmod_add", 1);
      // Binds code 1 straight to Add, so tmod_add needs no case under kInvkSubrMsg; codes 0 and 7
      // are handled there.
      acedRegFunc(Add, 1);
      acedDefun(L"tmod_bad", 7);  // no handler: the module reports the code
      // Queued, not run at once: it comes back later as kInvkSubrMsg with code 0 and prints the
      // hello line.
      ads_queueexpr(L"(C:tmod_hello)");
      break;
    case AcRx::kUnloadDwgMsg:
      // The names and codes must match those given to acedDefun under kLoadDwgMsg.
      acedUndef(L"C:tmod_hello", 0);
      acedUndef(L"tmod_add", 1);
      acedUndef(L"tmod_bad", 7);
      break;
    case AcRx::kInvkSubrMsg: {
      int code = acedGetFunCode();
      if (code == 0) {
        acutPrintf(L"TESTMOD: hello\n");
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
