#pragma once
// Reading a drawing into a database and writing it back.
//
// Reading takes drawings as the programs that write them do: a value that
// does not fit its group code (a name in a pointer code, a handle that is no
// hexadecimal number) is kept as it is written, and structure that breaks
// the format's rules but can be read only one way (header variables after
// the header's ENDSEC, an end marker left out, blanks or NULs in place of
// EOF) is read that way, with a fixed finding. A file that is not DXF (odd
// lines, a code that is no number, a file cut short inside a section, a
// version we do not read), or one with a value the database holds as a
// number that reads as none (a reference placed at "1,5"), gives an error
// naming the line and what was expected, and no database. A file that reads
// but breaks the database's rules gives a database and audit findings.
//
// SHEETBOND_TRACE=dxf traces each read and the phases of each save.
//
// Versions: R12 (AC1009), R13 (AC1012), R14 (AC1014) and R2000 to R2018
// (AC1015, AC1018, AC1021, AC1024, AC1027, AC1032); a file is written back in
// the version it came in.
//
// Writing is lossless: each object keeps the bytes it was read from, and a
// drawing nobody changed is written back byte for byte, but for the one
// change a load makes: a handle used twice, or missing where one belongs,
// is given a new handle at load (audit E101, E102) and written with it, so
// that the next load numbers the object the same. A changed object is
// written with only its changed values replaced (an optional group added when
// a value leaves its default); everything the database does not model is
// written where it stood. What the database gained is written where its
// owner ends: new layers, text styles and block records at the end of their
// table; new block definitions with their entities at the end of BLOCKS; new
// references (with their attributes), attribute definitions and texts, and
// entities moved to another block, at the end of their owner (model space
// and the current paper space in ENTITIES, other blocks before their
// ENDBLK); new attributes of a reference before its SEQEND (made when it had
// none); header variables the file lacked at the end of its header. Renamed
// layers, blocks and styles are renamed wherever a modelled object names
// them. Not written: new layouts (they belong to the layout dictionary, which
// the database does not model) and entities or objects made with nothing
// but a class name (AcDbOpaqueEntity, AcDbOpaqueObject). Erased objects are
// left out with what they own. After a save the saved text is the source,
// and the database's modified marks are cleared.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"
#include "cad/dbmain.h"
#include "cad/dxf/audit.h"
#include "cad/dxf/error.h"

namespace sb::cad::dxf {

// A drawing as it was read: its database, and the findings of a file that
// reads but breaks the database's rules.
struct LoadedDrawing {
  std::unique_ptr<AcDbDatabase> database;
  AuditReport audit;
};
// The drawing, or why it could not be read (with the line or byte).
using ReadResult = sb::Result<LoadedDrawing, DxfError>;

// Reads the bytes of a drawing, ASCII or binary (see binary_form.h; the
// findings and errors of a binary file name its bytes, not lines).
[[nodiscard]] ReadResult ReadDxf(std::string text);
// Reads a file: also refuses files over the size limit before reading them.
[[nodiscard]] ReadResult ReadDxfFile(const std::filesystem::path& file);

// The bytes of the database as a drawing, in the form it was read in; the
// database's source and marks stay (only its handle seed moves when new
// records needed handles). Fails for a database that was not read by
// ReadDxf (there is nothing to write it from) and while an object is open
// for write.
[[nodiscard]] sb::Result<std::string, DxfError> WriteDxf(AcDbDatabase& db);

// The form a drawing was read in, and is saved in unless told otherwise.
enum class DxfForm { kAscii, kBinary };
DxfForm FormOf(const AcDbDatabase& db);

// Writes the drawing to `file` atomically with its permissions, keeping the
// previous file as its .bak (see base/files/atomic_replace.h), in its own
// form or the one given: a binary file written as ASCII gets the tag text it
// reads as, an ASCII file written as binary loses its comments, and one
// holding a value binary DXF cannot (a word in a number's group code) is
// refused. On success the saved file is then the database's source; on a
// failure the file is untouched.
[[nodiscard]] sb::Status SaveDxfFile(AcDbDatabase& db, const std::filesystem::path& file,
                                     std::optional<DxfForm> form = std::nullopt);

// Audits a database as it stands now, without changing it (the checks a
// command would run): owners, blocks of references, layers of entities.
AuditReport AuditDatabase(const AcDbDatabase& db);

}  // namespace sb::cad::dxf
