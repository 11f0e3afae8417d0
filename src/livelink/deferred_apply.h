#pragma once
// The deferred import: the changes the sink queued, carried into the drawing
// on the host's main thread ("Import2").
#include "livelink/change_queue.h"
#include "livelink/section_headers.h"

// Drains the change queue, latest change first. ApplyBusyEvent is signalled
// for the drain's whole length and reset on every way out. A failure that
// ApplyChange raises (_com_error) ends the drain: it reaches the keyword's
// command wrapper, the failing record is gone, the rest stay queued for a
// later tick. Returns the result of the last change applied; false when
// there was none.
bool DrainChangeQueue();

// Applies one change: reads the changed cell back from the running
// spreadsheet and sets the attribute its column names on the block
// reference whose handle its row carries. True when the drawing took every
// text. False, silently, when the change is dropped: no spreadsheet, the
// workbook or worksheet not found by name, no handle comment, an empty
// handle, three refused handle reads. Any other refused call, or a value
// with no text (an error value), raises _com_error.
// The tag is read from the header of the section the row belongs to, as
// the import reads it.
[[nodiscard]] bool ApplyChange(const XLChangeInfo& change);
// The same with the sections found earlier in the same drain.
[[nodiscard]] bool ApplyChange(const XLChangeInfo& change, SectionHeaders& headers);
