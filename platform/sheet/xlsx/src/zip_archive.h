#pragma once
// The zip container of a package, over minizip: writing parts one after the
// other, and reading an archive with its hostile-input checks
// (entry names that escape the package, too many entries, parts larger than
// the limit, compression methods other than stored and deflate, encryption).
// Part names are compared ignoring ASCII case, as packages define them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parallel_deflate.h"
#include "sheet/model/status.h"
#include "sheet/xlsx/limits.h"

namespace sb::sheet::xlsx {

// Where the bytes of one part go as they are made.
class PartSink {
 public:
  // False once a write failed.
  virtual bool Write(const char* data, std::size_t size) = 0;

 protected:
  ~PartSink() = default;
};

// A part as the archive stores it: its bytes compressed as they are
// (deflated, or stored for method 0), for a copy into another archive that
// neither inflates nor compresses them again.
struct StoredPart {
  std::string bytes;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;  // inflated
  int method = 0;          // 0 stored, 8 deflated
};

// A part deflated into memory (raw deflate, as a zip entry holds it), on
// several processors when it is large (see parallel_deflate.h), so that it
// can be made on another thread while the archive is written, and added in
// its turn with ZipWriter::AddDeflated.
class DeflatedPart final : public PartSink {
 public:
  DeflatedPart();
  ~DeflatedPart();
  DeflatedPart(const DeflatedPart&) = delete;
  DeflatedPart& operator=(const DeflatedPart&) = delete;
  DeflatedPart(DeflatedPart&& other) noexcept;
  DeflatedPart& operator=(DeflatedPart&& other) noexcept;

  bool Write(const char* data, std::size_t size) override;
  // Ends the stream; the first failure of any write before is reported here.
  Status Finish();

  // After Finish.
  const std::string& bytes() const;
  std::uint32_t crc() const;
  std::uint64_t size() const;

 private:
  std::unique_ptr<ParallelDeflate> stream_;
  bool failed_ = false;
};

class ZipWriter final : public PartSink {
 public:
  ZipWriter() = default;
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  Status Open(const std::filesystem::path& file);
  // Starts a part; the previous one is closed first. Its bytes are deflated
  // into memory as they come (on several processors when they are many)
  // and go into the archive when it ends.
  Status BeginPart(std::string_view name);
  // Appends to the current part; false once a write failed.
  bool Write(const char* data, std::size_t size) override;
  Status EndPart();
  // Adds a whole part made beforehand (the previous one is closed first).
  Status AddDeflated(std::string_view name, const DeflatedPart& part);
  // Adds a part copied from another archive as it was stored there.
  Status AddStored(std::string_view name, const StoredPart& part);
  // Ends the archive (writes the central directory).
  Status Close();

 private:
  // Closes the current part, then opens `name` for bytes compressed
  // beforehand with `method`.
  Status OpenPart(std::string_view name, int method, bool zip64);
  Status AddRaw(std::string_view name, std::string_view bytes, std::uint64_t size, std::uint32_t crc, int method);

  void* zip_ = nullptr;
  bool in_part_ = false;
  std::unique_ptr<DeflatedPart> streaming_;  // the part begun, while in_part_
  std::string part_;
};

class ZipReader {
 public:
  ZipReader();
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // The bytes must outlive the reader; `what` names them in messages.
  Status OpenMemory(std::string_view bytes, const ReadLimits& limits, const std::wstring& what = L"the data");

  bool Has(std::string_view part) const;
  // The parts' names as the archive spells them, in its order.
  const std::vector<std::string>& parts() const { return names_; }
  // A part's compressed bytes as stored, for a copy (not counted against
  // the limits: they are no bigger than the archive).
  Result<StoredPart> ReadStored(std::string_view part);
  // Starts counting the package limit afresh: for a second reading of the
  // same archive.
  void ResetCounts() { total_bytes_ = 0; }
  // Opens a part for reading; only one part is open at a time.
  Status OpenPart(std::string_view part);
  // Reads up to `size` bytes of the open part; 0 at its end, -1 on failure
  // (see error()). Counts every byte against the part and package limits.
  int Read(char* buffer, int size);
  void ClosePart();
  // Why the last Read failed.
  const std::wstring& error() const { return error_; }

 private:
  Status Index();
  void* unz_ = nullptr;
  ReadLimits limits_;
  struct MemoryFile;
  std::unique_ptr<MemoryFile> memory_;
  // lower-case name -> (directory offset, entry number) of the entry
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> positions_;
  std::vector<std::string> names_;
  std::uint64_t archive_size_ = 0;
  std::string open_part_;
  std::uint64_t part_bytes_ = 0;
  std::uint64_t total_bytes_ = 0;
  std::wstring error_;
};

}  // namespace sb::sheet::xlsx
