#pragma once
// A drawing as the documents hold it: its database, its header variables,
// its file. The database layer and the DXF layer stand behind this; the
// editor and documents use only this interface.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/status.h"
#include "cad/host/sysvars.h"

class AcDbDatabase;

namespace sb::cad::host {

// The forms a drawing file comes in: DXF as text, or as binary DXF.
enum class FileFormat { kAscii, kBinary };

class Drawing {
 public:
  virtual ~Drawing() = default;
  virtual AcDbDatabase* database() = 0;
  // Changes since the drawing was read or last saved.
  virtual bool IsModified() const = 0;
  virtual std::optional<VarValue> HeaderValue(const VarSpec& spec) const = 0;
  virtual bool SetHeaderValue(const VarSpec& spec, const VarValue& value) = 0;
  virtual std::wstring CurrentLayout() const = 0;
  virtual bool SetCurrentLayout(const std::wstring& name) = 0;
  // The form the drawing was read in (ASCII for a new one): the form a
  // save keeps unless told another.
  virtual FileFormat Format() const = 0;
  // Writes the drawing as DXF in that form.
  virtual sb::Status Save(const std::filesystem::path& file, FileFormat format) = 0;
};

// A new, empty drawing.
std::unique_ptr<Drawing> NewDrawing();
// A drawing as it was read, with the audit findings of a file that reads
// but breaks the database's rules, one a line (empty when there are none).
struct ReadDrawingResult {
  std::unique_ptr<Drawing> drawing;
  std::wstring notes;
};
// Reads a DXF file; the drawing, or the reason it cannot be read (with the
// line the reader names).
sb::Result<ReadDrawingResult> ReadDrawing(const std::filesystem::path& file);

}  // namespace sb::cad::host
