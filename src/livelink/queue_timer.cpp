/*
 * Turns waiting changes into a typed command on a timer tick; a check that fails leaves the queue
 * as it is for a later tick.
 */
#include "livelink/queue_timer.h"

#include "app/host/host_api.h"
#include "livelink/change_queue.h"
#include "livelink/link_news.h"

void QueueTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  TellLinkNews(TakeLinkNews());
  // The zero timeout samples the event without holding up the tick.
  if (ApplyBusyEvent && WaitForSingleObject(ApplyBusyEvent, 0) == WAIT_OBJECT_0) return;
  if (TheChangeQueue().IsEmpty()) return;
  AcApDocManager* docs = acDocManager;
  AcApDocument* doc = docs ? docs->curDocument() : nullptr;
  if (!doc || !doc->isQuiescent()) return;
  // activate false, wrap up an inactive document true, echo true.
  (void)docs->sendStringToExecute(doc, kDeferredImportCommand, false, true, true);
}
