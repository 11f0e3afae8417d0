#pragma once
// Everything of the CAD host that the module may call, in one place. Module
// code includes this header (and the Windows stand-in, win/windows.h) and no
// other header of the host, so the module's dependence on the host is the
// list below and nothing more. A call missing here is a call the module does
// not make; add it here, with its users, before using it.
//
// Application (app/):
//   acrxEntryPoint / acrxGetApiVersion are the module's exports; AcRx message
//   and result codes; acrxUnlockApplication, acrxBuildClassHierarchy,
//   acrxSysRegistry with AcRxDynamicLinker::registerAppMDIAware (the frame's
//   init sequence); acdbFail (the LISP table's report); sbcadNoteFailure
//   (a file the settings dialog could not write fails a batch run).
// Commands (app/, cmd/):
//   acrxSysRegistry "ACAD_REGISTERED_COMMANDS" as AcEdCommandStack with
//   addCommand and removeGroup; ACRX_CMD_MODAL.
// Editor input (app/ keyword dispatcher, export/, drawing/ selection):
//   acedInitGet, acedGetKword, acedGetString, acedSSGet with a type filter,
//   acedSSLength, acedSSName, acdbGetObjectId, acedSSFree, acutPrintf,
//   acutBuildList / acutRelRb for filters and system variables.
// Command line and menus (app/ menu loader and "Toolbar", LISP table):
//   acedCommand, acedGetVar / acedSetVar (CMDECHO, CMDDIA), acedIsMenuGroupLoaded,
//   acedMenuCmd, ads_queueexpr, acedDefun, acedRegFunc, acedGetFunCode,
//   acedRetVoid, acedUndef; the main window's menu bar through GetMenu,
//   GetMenuItemCount and GetMenuStringW (by position).
// Documents (every command and dialog handler, livelink/ timer):
//   acDocManager with curDocument, pushResourceHandle / popResourceHandle,
//   AcApDocument::fileName (the drawing a workbook records),
//   AcApDocument::isQuiescent and sendStringToExecute; adsw_acadMainWnd and
//   acedGetAcadFrame as the owner of message boxes and dialogs.
// Database (drawing/, export/, import/, cmd/):
//   the working database (acdbHostApplicationServices), block and layer
//   tables and their records and iterators, block references, attributes and
//   attribute definitions, entities' layers, handles and object ids,
//   acdbOpenAcDbObject / acdbOpenAcDbEntity; error status 0 is success;
//   AcDbDatabase::getHeaderVariable for "$FINGERPRINTGUID" (drawing/).
// Units (export/, import/): acdbRToS, acdbAngToS, acdbAngToF, acdbDisToF.
// Dialog bases (ui/): come with the window framework (platform/ui); the
//   framework's extension-module resource search is framework/resources.h there.
#include "cad/accmd.h"
#include "cad/acdocman.h"
#include "cad/acedlisp.h"
#include "cad/acedmenu.h"
#include "cad/acedss.h"
#include "cad/adslib.h"
#include "cad/host/winmenu.h"
#include "cad/rxapp.h"
#include "cad/rxregistry.h"

#include "cad/dbmain.h"
#include "cad/hostservices.h"
#include "cad/units.h"
