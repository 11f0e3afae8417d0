/*
 * Decides whether another workbook fits in the server's memory limit, using the sizes a zip
 * declares and not measured memory. Consider adds the new file's size to what open workbooks were
 * charged and only answers; nothing is recorded until the caller passes the charge to Charge.
 * Charges hang on weak references, so closing a workbook frees its share without a call here.
 */
#include "memory_budget.h"

#include <unistd.h>
#include <unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/text.h"

namespace sb::sbsheet {

namespace {

// Both factors are widened before multiplying, so the product is taken in 64 bits: 8 GiB of memory
// gives 2 GiB. If sysconf cannot tell, the limit is 1 GiB.
std::uint64_t DefaultLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page) / 4
                               : std::uint64_t{1} << 30;
}

std::optional<std::uint64_t> ParseSize(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
  if (end == text.c_str() || errno != 0 || text[0] == '-') return std::nullopt;
  std::string unit(end);
  int shift = 0;
  if (unit == "K" || unit == "k") shift = 10;
  else if (unit == "M" || unit == "m") shift = 20;
  else if (unit == "G" || unit == "g") shift = 30;
  else if (!unit.empty()) return std::nullopt;
  // Tests before shifting that no bits would be lost: with G the largest number accepted is 2^34 -
  // 1. For comparison, 512M gives 512 << 20 = 536870912.
  if (shift && n > (~0ull >> shift)) return std::nullopt;
  return static_cast<std::uint64_t>(n) << shift;
}

// What the zip's entries say they inflate to; nullopt for no zip (the
// reader then says what is wrong with the file).
std::optional<std::uint64_t> DeclaredBytes(const std::filesystem::path& file) {
  unzFile zip = unzOpen64(file.c_str());
  if (!zip) return std::nullopt;
  std::uint64_t total = 0;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    total += info.uncompressed_size;
  }
  unzClose(zip);
  return total;
}

}  // namespace

// Rounds up, so a single byte reads as 1 MB and only 0 reads as 0 MB.
std::wstring Megabytes(std::uint64_t bytes) { return std::to_wstring((bytes + (1 << 20) - 1) >> 20) + L" MB"; }

MemoryBudget MemoryBudget::FromEnvironment() {
  const char* text = std::getenv("SBSHEET_MEMORY_LIMIT");
  if (!text || !*text) return MemoryBudget(DefaultLimit());
  if (auto size = ParseSize(text); size && *size > 0) return MemoryBudget(*size);
  std::fprintf(stderr, "sbsheet: SBSHEET_MEMORY_LIMIT=%s is no size (bytes, or with K, M or G); the default is used\n",
               text);
  return MemoryBudget(DefaultLimit());
}

std::uint64_t MemoryBudget::InUse() {
  std::uint64_t total = 0;
  std::erase_if(charged_, [](const auto& c) { return c.first.expired(); });  // closed since
  for (const auto& c : charged_) total += c.second;
  return total;
}

MemoryBudget::Decision MemoryBudget::Consider(const std::filesystem::path& file) {
  Decision d;
  d.charge = DeclaredBytes(file).value_or(0);
  const std::uint64_t used = InUse();
  // Subtracting avoids a sum that could overflow, and the first test keeps the subtraction from
  // wrapping. With a limit of 100 and a charge of 30, 70 in use is accepted and 71 is refused.
  if (d.charge > limit_ || used > limit_ - d.charge)
    d.refusal = L"it takes " + Megabytes(d.charge) + L" opened, and with the open workbooks' " + Megabytes(used) +
                L" that is more than the server's limit of " + Megabytes(limit_) +
                L"; close a workbook, or start the server with a higher SBSHEET_MEMORY_LIMIT";
  return d;
}

void MemoryBudget::Charge(const std::shared_ptr<sb::sheet::Workbook>& book, std::uint64_t bytes) {
  charged_.emplace_back(book, bytes);
}

}  // namespace sb::sbsheet
