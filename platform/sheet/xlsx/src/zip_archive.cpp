/*
 * Writes and reads the zip archive of a workbook through minizip. In the writer, a part is
 * deflated in memory first and then copied into the archive as raw bytes, whether it was streamed
 * with BeginPart and Write, made beforehand, or taken from another archive. The reader works on
 * bytes in memory: OpenMemory indexes the entries, after which OpenPart and Read inflate a part
 * piece by piece and ReadStored takes its compressed bytes as they are. Both hold one archive
 * handle with one current entry, so starting another part first ends or closes the one in
 * progress.
 */
#include "zip_archive.h"

#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cstring>

#include "base/file_names.h"
#include "base/text.h"

namespace sb::sheet::xlsx {

namespace {

// Saving favours speed: level 1 deflate shrinks sheet XML about tenfold at a
// fraction of the default level's time.
constexpr int kCompressionLevel = 1;

// Changes ASCII letters only, whatever the locale. The reader uses the result as its key, so part
// names are found regardless of case.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::wstring W(std::string_view s) { return FromUtf8(s); }

// A name that stays inside the package: relative, no backslash, no empty,
// "." or ".." segment.
bool SafeEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view seg = name.substr(start, end - start);
    bool last = end == name.size();
    // An empty last segment is let through so that folder entries such as "xl/" pass; "a//b" and
    // "xl/../b" are refused.
    if ((seg.empty() && !last) || seg == "." || seg == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// ---- writer

ZipWriter::~ZipWriter() {
  // Reached with an open archive when Close was not called or stopped early. The result is
  // dropped, and a part still being streamed is not written.
  if (zip_) zipClose(zip_, nullptr);
}

Status ZipWriter::Open(const std::filesystem::path& file) {
  zip_ = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  if (!zip_) return Status::Error(L"cannot create the file " + sb::WideFromPath(file));
  return Status::Ok();
}

Status ZipWriter::OpenPart(std::string_view name, int method, bool zip64) {
  // The pending part has to be written before part_ takes the new name, because EndPart reads its
  // name from there.
  if (in_part_)
    if (auto s = EndPart(); !s) return s;
  part_ = std::string(name);
  zip_fileinfo info{};
  // A fixed date, 1 January 1980, so the entry does not depend on the clock.
  info.tmz_date.tm_year = 1980;
  info.tmz_date.tm_mday = 1;
  // Raw: the bytes were deflated beforehand and go in as they are, with the
  // size and CRC given at the close.
  if (zipOpenNewFileInZip2_64(zip_, part_.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                              method == 0 ? 0 : kCompressionLevel, 1, zip64 ? 1 : 0) != ZIP_OK)
    return Status::Error(L"cannot write the part " + W(part_));
  return Status::Ok();
}

// Nothing goes into the archive yet: the part is collected in streaming_ and written by EndPart,
// so a full disk shows up there and not in Write.
Status ZipWriter::BeginPart(std::string_view name) {
  if (auto s = EndPart(); !s) return s;
  part_ = std::string(name);
  streaming_ = std::make_unique<DeflatedPart>();
  in_part_ = true;
  return Status::Ok();
}

bool ZipWriter::Write(const char* data, std::size_t size) {
  // streaming_ is set only while a part is open, so in_part_ must be tested first. A failed write
  // is remembered by the part and reported again when it is finished.
  return in_part_ && streaming_->Write(data, size);
}

// The part must already be finished, as nothing here calls its Finish.
Status ZipWriter::AddDeflated(std::string_view name, const DeflatedPart& part) {
  // Parts made beforehand carry the zip64 mark.
  if (auto s = OpenPart(name, Z_DEFLATED, true); !s) return s;
  return AddRaw(name, part.bytes(), part.size(), part.crc(), Z_DEFLATED);
}

Status ZipWriter::AddStored(std::string_view name, const StoredPart& part) {
  // A copied part carries the zip64 mark only when its size needs it.
  if (auto s = OpenPart(name, part.method, part.size >= 0xFFFFFFFFu || part.bytes.size() >= 0xFFFFFFFFu); !s)
    return s;
  return AddRaw(name, part.bytes, part.size, part.crc, part.method);
}

// Fills and closes the entry that OpenPart has just opened. `size` and `crc` describe the
// uncompressed data, which zlib cannot work out from raw bytes. Messages take the name from part_,
// so the name passed in is not used.
Status ZipWriter::AddRaw(std::string_view, std::string_view bytes, std::uint64_t size, std::uint32_t crc, int) {
  bool written = true;
  for (std::size_t at = 0; written && at < bytes.size();) {
    // The length goes to minizip as an unsigned int, so large parts are split: 2.5 GiB is written
    // as 1, 1 and 0.5 GiB.
    unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
    written = zipWriteInFileInZip(zip_, bytes.data() + at, chunk) == ZIP_OK;
    at += chunk;
  }
  // The entry is closed even after a failed write, so that it does not stay open in the archive.
  bool closed = zipCloseFileInZipRaw64(zip_, size, crc) == ZIP_OK;
  if (!written || !closed) return Status::Error(L"writing the part " + W(part_) + L" failed (disk full?)");
  return Status::Ok();
}

// Finishes the streamed part and writes it as one entry. Without an open part it does nothing and
// succeeds, which is why BeginPart and Close can call it freely.
Status ZipWriter::EndPart() {
  if (!in_part_) return Status::Ok();
  // Must be cleared before OpenPart is called below, which would otherwise call EndPart again.
  // Moving the part out of streaming_ also frees it on every way out.
  in_part_ = false;
  std::unique_ptr<DeflatedPart> part = std::move(streaming_);
  if (auto s = part->Finish(); !s) return Status::Error(s.message() + L": " + W(part_));
  // The zip64 mark only where the sizes need it, as for a part written in
  // one go.
  const std::string name = part_;
  // Zip's plain size fields have 32 bits and 0xFFFFFFFF is the mark for a zip64 size, so that
  // value itself already needs zip64.
  const bool zip64 = part->size() >= 0xFFFFFFFFu || part->bytes().size() >= 0xFFFFFFFFu;
  if (auto s = OpenPart(name, Z_DEFLATED, zip64); !s) return s;
  return AddRaw(name, part->bytes(), part->size(), part->crc(), Z_DEFLATED);
}

Status ZipWriter::Close() {
  if (auto s = EndPart(); !s) return s;
  int rc = zipClose(zip_, nullptr);
  // Cleared whatever the result, so the destructor does not close the handle a second time.
  zip_ = nullptr;
  if (rc != ZIP_OK) return Status::Error(L"finishing the zip archive failed (disk full?)");
  return Status::Ok();
}

// ---- a part deflated in memory

DeflatedPart::DeflatedPart() : stream_(std::make_unique<ParallelDeflate>(kCompressionLevel)) {}

DeflatedPart::~DeflatedPart() = default;
DeflatedPart::DeflatedPart(DeflatedPart&& other) noexcept = default;
DeflatedPart& DeflatedPart::operator=(DeflatedPart&& other) noexcept = default;

bool DeflatedPart::Write(const char* data, std::size_t size) {
  // One failure sticks: later writes are refused and Finish reports it. A part that was moved from
  // has no stream and fails here too.
  if (failed_ || !stream_ || !stream_->Write(data, size)) failed_ = true;
  return !failed_;
}

// These three read from the stream directly, so they must not be called on a part that was moved
// from.
const std::string& DeflatedPart::bytes() const { return stream_->bytes(); }
std::uint32_t DeflatedPart::crc() const { return stream_->crc(); }
std::uint64_t DeflatedPart::size() const { return stream_->size(); }

Status DeflatedPart::Finish() {
  if (!failed_ && stream_ && !stream_->Finish()) failed_ = true;
  if (failed_) return Status::Error(L"compressing a part failed (out of memory?)");
  return Status::Ok();
}

// ---- reader over memory

struct ZipReader::MemoryFile {
  std::string_view bytes;
  std::uint64_t pos = 0;

  // Hands back the opaque pointer as the stream, so the other callbacks get this same MemoryFile.
  static voidpf ZCALLBACK Open(voidpf opaque, const void*, int) { return opaque; }
  static uLong ZCALLBACK ReadFn(voidpf, voidpf stream, void* buf, uLong size) {
    auto* f = static_cast<MemoryFile*>(stream);
    if (f->pos >= f->bytes.size()) return 0;
    // A read near the end is cut to what is left: at position 90 of 100 bytes, a request for 64
    // returns 10.
    uLong n = static_cast<uLong>(std::min<std::uint64_t>(size, f->bytes.size() - f->pos));
    std::memcpy(buf, f->bytes.data() + f->pos, n);
    f->pos += n;
    return n;
  }
  static uLong ZCALLBACK WriteFn(voidpf, voidpf, const void*, uLong) { return 0; }
  static ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->pos; }
  static long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* f = static_cast<MemoryFile*>(stream);
    std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0
                         : origin == ZLIB_FILEFUNC_SEEK_CUR ? f->pos
                                                            : f->bytes.size();
    std::uint64_t target = base + offset;
    // Standing exactly at the end is allowed; a target beyond it is refused and leaves the
    // position as it was.
    if (target > f->bytes.size()) return -1;
    f->pos = target;
    return 0;
  }
  static int ZCALLBACK Close(voidpf, voidpf) { return 0; }
  static int ZCALLBACK Error(voidpf, voidpf) { return 0; }
};

ZipReader::ZipReader() = default;

// The callbacks still use memory_ while closing. That works because the members are destroyed
// after this body has run.
ZipReader::~ZipReader() {
  if (unz_) {
    unzCloseCurrentFile(unz_);
    unzClose(unz_);
  }
}

// Must come before any other call, as it sets the limits and the handle the others use. `what`
// names the input at the start of the message.
Status ZipReader::OpenMemory(std::string_view bytes, const ReadLimits& limits, const std::wstring& what) {
  limits_ = limits;
  memory_ = std::make_unique<MemoryFile>();
  memory_->bytes = bytes;
  archive_size_ = bytes.size();
  zlib_filefunc64_def funcs{};
  funcs.zopen64_file = MemoryFile::Open;
  funcs.zread_file = MemoryFile::ReadFn;
  funcs.zwrite_file = MemoryFile::WriteFn;
  funcs.ztell64_file = MemoryFile::Tell;
  funcs.zseek64_file = MemoryFile::Seek;
  funcs.zclose_file = MemoryFile::Close;
  funcs.zerror_file = MemoryFile::Error;
  funcs.opaque = memory_.get();
  unz_ = unzOpen2_64("memory", &funcs);
  if (!unz_) return Status::Error(what + L" is not a workbook: it is not a zip archive");
  return Index();
}

// Walks the directory once and notes where each part's entry is, so that opening a part later
// needs no search. One bad entry makes the whole archive fail.
Status ZipReader::Index() {
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(unz_, &global) != UNZ_OK) return Status::Error(L"the zip archive's directory is damaged");
  if (global.number_entry > limits_.max_entries)
    return Status::Error(L"the zip archive declares " + std::to_wstring(global.number_entry) +
                         L" entries; at most " + std::to_wstring(limits_.max_entries) + L" are accepted");
  std::uint32_t seen = 0;
  for (int rc = unzGoToFirstFile(unz_); rc != UNZ_END_OF_LIST_OF_FILE; rc = unzGoToNextFile(unz_)) {
    if (rc != UNZ_OK) return Status::Error(L"the zip archive's directory is damaged");
    // Counted again while walking, so the limit holds for the entries found and not just for the
    // number declared.
    if (++seen > limits_.max_entries) return Status::Error(L"the zip archive has too many entries");
    char name[1024];
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(unz_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename >= sizeof name)
      return Status::Error(L"the zip archive has an entry with a damaged or overlong name");
    std::string_view n(name, std::strlen(name));
    if (n.size() != info.size_filename) return Status::Error(L"the zip archive has an entry name with a zero byte");
    if (!SafeEntryName(n)) return Status::Error(L"the zip entry \"" + W(n) + L"\" names a path outside the package");
    // The name is known not to be empty here, as SafeEntryName refuses that. Folder entries still
    // count towards the limit.
    if (n.back() == '/') continue;  // a folder entry
    unz64_file_pos pos{};
    unzGetFilePos64(unz_, &pos);
    std::string key = Lower(n);
    // The key is in lower case, so two names that differ only in case are refused as duplicates;
    // names_ keeps the spelling of the archive.
    if (positions_.count(key)) return Status::Error(L"the zip archive holds the part " + W(n) + L" twice");
    positions_[key] = {pos.pos_in_zip_directory, pos.num_of_file};
    names_.emplace_back(n);
  }
  return Status::Ok();
}

bool ZipReader::Has(std::string_view part) const { return positions_.count(Lower(part)) != 0; }

// Makes a part current for Read. Encryption, method and declared size are checked before anything
// is inflated.
Status ZipReader::OpenPart(std::string_view part) {
  ClosePart();
  auto it = positions_.find(Lower(part));
  if (it == positions_.end()) return Status::Error(L"the workbook has no part " + W(part));
  unz64_file_pos pos{};
  pos.pos_in_zip_directory = it->second.first;
  pos.num_of_file = it->second.second;
  unz_file_info64 info{};
  if (unzGoToFilePos64(unz_, &pos) != UNZ_OK ||
      unzGetCurrentFileInfo64(unz_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return Status::Error(L"the zip entry of " + W(part) + L" is damaged");
  if (info.flag & 1) return Status::Error(L"the part " + W(part) + L" is encrypted");
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
    return Status::Error(L"the part " + W(part) + L" uses a compression method other than deflate");
  // This is the declared size only; Read counts the bytes that really come out.
  if (info.uncompressed_size > limits_.max_part_bytes)
    return Status::Error(L"the part " + W(part) + L" declares " + std::to_wstring(info.uncompressed_size) +
                         L" bytes, more than the limit of " + std::to_wstring(limits_.max_part_bytes));
  if (unzOpenCurrentFile(unz_) != UNZ_OK) return Status::Error(L"the part " + W(part) + L" cannot be opened");
  // Set only on success, so after a failed open Read returns -1. The count for the part starts
  // anew while total_bytes_ runs on over all parts.
  open_part_ = std::string(part);
  part_bytes_ = 0;
  return Status::Ok();
}

// Returns the entry's bytes still compressed, with the method, CRC and size from the directory, in
// the form ZipWriter::AddStored takes. The part limits count inflated bytes and do not apply here.
Result<StoredPart> ZipReader::ReadStored(std::string_view part) {
  ClosePart();
  auto it = positions_.find(Lower(part));
  if (it == positions_.end()) return Result<StoredPart>::Error(L"the workbook has no part " + W(part));
  unz64_file_pos pos{it->second.first, it->second.second};
  unz_file_info64 info{};
  if (unzGoToFilePos64(unz_, &pos) != UNZ_OK ||
      unzGetCurrentFileInfo64(unz_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return Result<StoredPart>::Error(L"the zip entry of " + W(part) + L" is damaged");
  if (info.flag & 1) return Result<StoredPart>::Error(L"the part " + W(part) + L" is encrypted");
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
    return Result<StoredPart>::Error(L"the part " + W(part) + L" uses a compression method other than deflate");
  int method = 0, level = 0;
  // The last argument asks for raw data, so the reads below deliver the bytes without inflating
  // them.
  if (unzOpenCurrentFile2(unz_, &method, &level, 1) != UNZ_OK)
    return Result<StoredPart>::Error(L"the part " + W(part) + L" cannot be opened");
  // Checked before the buffer is sized, so a false length cannot ask for more memory than the
  // archive itself takes.
  if (info.compressed_size > archive_size_) {
    unzCloseCurrentFile(unz_);
    return Result<StoredPart>::Error(L"the zip entry of " + W(part) + L" declares more bytes than the archive has");
  }
  StoredPart stored;
  stored.method = static_cast<int>(info.compression_method);
  stored.crc = static_cast<std::uint32_t>(info.crc);
  stored.size = info.uncompressed_size;
  stored.bytes.resize(info.compressed_size);
  std::size_t got = 0;
  while (got < stored.bytes.size()) {
    unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(stored.bytes.size() - got, 1u << 30));
    int n = unzReadCurrentFile(unz_, stored.bytes.data() + got, chunk);
    // Zero means the data ended early; the length check after the loop then reports the entry as
    // truncated.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  unzCloseCurrentFile(unz_);
  if (got != stored.bytes.size()) return Result<StoredPart>::Error(L"the zip entry of " + W(part) + L" is truncated");
  return stored;
}

// Returns the number of bytes read, 0 at the end of the part, or -1. When minizip fails or a limit
// is passed, error_ holds the reason.
int ZipReader::Read(char* buffer, int size) {
  if (open_part_.empty()) return -1;
  int n = unzReadCurrentFile(unz_, buffer, static_cast<unsigned>(size));
  if (n < 0) {
    error_ = n == UNZ_CRCERROR ? L"the part " + W(open_part_) + L" fails its checksum"
                               : L"the compressed data of " + W(open_part_) + L" is damaged";
    return -1;
  }
  part_bytes_ += static_cast<std::uint64_t>(n);
  total_bytes_ += static_cast<std::uint64_t>(n);
  // Tested after each piece: with a limit of 100 and pieces of 64, the first passes and the
  // second, at 128, fails. Reaching the limit exactly is accepted.
  if (part_bytes_ > limits_.max_part_bytes) {
    error_ = L"the part " + W(open_part_) + L" inflates beyond the limit of " +
             std::to_wstring(limits_.max_part_bytes) + L" bytes";
    return -1;
  }
  // Each read adds to the total, so a part that is read twice counts twice.
  if (total_bytes_ > limits_.max_package_bytes) {
    error_ = L"the workbook inflates beyond the limit of " + std::to_wstring(limits_.max_package_bytes) +
             L" bytes (at the part " + W(open_part_) + L")";
    return -1;
  }
  return n;
}

// Does nothing when no part is open, so OpenPart and ReadStored can call it first in any state.
void ZipReader::ClosePart() {
  if (!open_part_.empty()) unzCloseCurrentFile(unz_);
  open_part_.clear();
}

}  // namespace sb::sheet::xlsx
