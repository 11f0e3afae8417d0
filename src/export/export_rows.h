#pragma once
// Block references turned into worksheet rows. The layout they write is the
// one the import and the live link read back:
//   block name | one column per attribute | X Y Z | rotation |
//   scale X Y Z | layer | layout
// each group present when its setting is on; property headers carry their
// key (strings 14 to 30) as a comment, and column 1 of every value row
// carries the reference's handle as a comment.
#include <string>

#include "settings/transfer_settings.h"

class AcDbBlockReference;
class SheetWriter;

// Writes the rows of every reference of the block that the layer and
// selection filters let through, in the host's order, through `writer` (an
// export's one hold on the spreadsheet; its last rows may wait for its
// Flush). Erased references, those that do not open as block references
// and those whose owner does not open are passed over. Answers the number of
// references written.
long ExportBlockReferences(const std::wstring& blockName, const TransferSettings& settings, SheetWriter& writer);
// The same attached to the running spreadsheet for this call alone; nothing
// without one.
void ExportBlockReferences(const std::wstring& blockName, const TransferSettings& settings);

// Builds and writes the rows of one open reference: the header, prompts row
// and (per block name) worksheet when `first`, then its value row; fits the
// columns afterwards unless `first` or `NoAutofit`.
void ExportReference(const AcDbBlockReference* reference, const TransferSettings& settings, bool first,
                     SheetWriter& writer);
// The same attached to the running spreadsheet for this call alone; nothing
// without one.
void ExportReference(const AcDbBlockReference* reference, const TransferSettings& settings, bool first);
