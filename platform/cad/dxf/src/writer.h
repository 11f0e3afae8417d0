#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cad/dxf/error.h"
#include "source.h"

namespace sb::cad::dxf {

// Receives the text in pieces, in order; an error stops the writing and is
// returned.
using TextSink = std::function<DxfStatus(std::string_view)>;

// Writes the drawing from its source and the database (see writer.cpp).
// Handles for records the writer adds (the SEQEND closing new attributes)
// come from the database's seed, which moves past them. `written`, when
// given, receives every output record with its object, for Rebase.
DxfStatus WriteDrawing(AcDbDatabase& db, const TextSink& sink,
                                                   WrittenRecords* written = nullptr);

// After the text was saved: it becomes the source of the database and of
// every object, and the database's modified marks are cleared, so the next
// save starts from what is on the disk. The records of the text are found
// and the objects renumbered to them only when they are next needed
// (SettleSource): a run that ends after its save never needs them. False
// when the database has no source.
[[nodiscard]] bool Rebase(AcDbDatabase& db, std::string text, WrittenRecords&& written);

// Finishes the rebase of the last save, when one waits: groups the saved text
// into records and renumbers every object to the records it was written as.
// True when the source is ready to be read; false when the saved text does
// not group into the records written (it is not what was written), and then
// for good: the source has lost its records and the database must drop it.
[[nodiscard]] bool SettleSource(const AcDbDatabase& db);

}  // namespace sb::cad::dxf
