#pragma once
// Documents: the open drawings, one of them current.
//
// Each open drawing is an AcApDocument with its own database, pick-first
// selection, LISP definitions, queued expressions and input sent to it. The
// current document is the one the command line works in; the working
// database (acdbHostApplicationServices()->workingDatabase()) is its database.
#include "cad/adsdefs.h"
#include "win/types.h"

class AcDbDatabase;

class AcApDocument {
 public:
  virtual ~AcApDocument() = default;
  // The full path of the drawing ("" for one never saved).
  virtual const ACHAR* fileName() const = 0;
  // The name shown for it (the file name without folder, "Drawing1.dxf" for
  // a new one).
  virtual const ACHAR* docTitle() const = 0;
  virtual AcDbDatabase* database() const = 0;
  // True when no command and no prompt is active in the drawing (a DELAY in
  // a script counts as idle): input sent now runs before anything else.
  virtual bool isQuiescent() const = 0;
  // True when the drawing has changes not yet saved.
  virtual bool isModified() const = 0;
};

class AcApDocManager {
 public:
  virtual ~AcApDocManager() = default;
  // The document the command line works in; null when none is open.
  virtual AcApDocument* curDocument() const = 0;
  virtual AcApDocument* mdiActiveDocument() const = 0;
  virtual int documentCount() const = 0;
  // The i-th open document in the order they were opened (null beyond).
  virtual AcApDocument* document(int i) const = 0;
  // Makes the document current (and active). Answers false for a document
  // that is not open.
  virtual bool setCurDocument(AcApDocument* doc) = 0;
  virtual bool activateDocument(AcApDocument* doc) = 0;

  // Resource modules: the current one is the top of a stack, the host's own
  // (null) when the stack is empty. Every push needs its pop; a pop on an
  // empty stack is reported on the command line and changes nothing, and a
  // command that ends with more or fewer entries than it began with is
  // reported too (the stack is then put back as it was).
  virtual void pushResourceHandle(HINSTANCE hNewResourceFile) = 0;
  virtual void popResourceHandle() = 0;
  virtual HINSTANCE currentResourceHandle() const = 0;

  // Queues text as if typed in doc: each "\n" (or "\r") ends one input; a
  // last piece without newline is one input too. It runs when doc is idle:
  // at once after the current command or prompt of the session ends, before
  // the next line of the person or the script. bActivate makes doc current
  // first; otherwise the text runs when doc is next current, unless
  // bWrapUpInactiveDoc (which this host treats as activation at the time the
  // text runs). bEchoString prints each input after its prompt. Answers
  // false for a document that is not open or an empty text.
  virtual bool sendStringToExecute(AcApDocument* pAcTargetDocument, const ACHAR* pszExecute,
                                   bool bActivate = true, bool bWrapUpInactiveDoc = false,
                                   bool bEchoString = true) = 0;
};

AcApDocManager* acDocManagerPtr();
#define acDocManager (acDocManagerPtr())
