#include "parallel_deflate.h"

#include <zlib.h>

#include <algorithm>

#include "base/processors.h"

namespace sb::sheet::xlsx {

namespace {

// Large enough that starting a thread and the cut's marker vanish beside
// deflating it (a few milliseconds at level 1), small enough that a part of
// a few megabytes is already spread over several processors.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
// What deflate can look back on: the window.
constexpr std::size_t kDictionaryBytes = std::size_t{1} << 15;

}  // namespace

struct ParallelDeflate::Block {
  std::string dictionary;  // the end of the input before this block
  std::string input;
  std::size_t input_size = 0;
  bool last = false;
  // Made by the block's thread:
  std::string output;
  std::uint32_t crc = 0;
  bool ok = false;

  void Deflate(int level) {
    input_size = input.size();
    crc = static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(input.size())));
    z_stream z{};
    // Negative window bits: raw deflate, without zlib's own header.
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    bool good = dictionary.empty() ||
                deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                                     static_cast<uInt>(dictionary.size())) == Z_OK;
    // The bound covers the stream's end; the byte-boundary marker is 5 more.
    output.resize(deflateBound(&z, static_cast<uLong>(input.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = reinterpret_cast<Bytef*>(output.data());
    z.avail_out = static_cast<uInt>(output.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    const int rc = good ? deflate(&z, flush) : Z_STREAM_ERROR;
    good = good && (last ? rc == Z_STREAM_END : rc == Z_OK) && z.avail_in == 0;
    output.resize(output.size() - z.avail_out);
    deflateEnd(&z);
    std::string().swap(input);
    std::string().swap(dictionary);
    ok = good;
  }
};

ParallelDeflate::ParallelDeflate(int level)
    : level_(level),
      most_in_flight_(UsableProcessors() + 1),
      filling_(std::make_unique<Block>()),
      crc_(static_cast<std::uint32_t>(crc32(0, nullptr, 0))) {}

ParallelDeflate::~ParallelDeflate() {
  for (auto& [block, done] : in_flight_)
    if (done.valid()) done.wait();
}

bool ParallelDeflate::Write(const char* data, std::size_t size) {
  if (failed_) return false;
  size_ += size;
  while (size > 0) {
    std::string& input = filling_->input;
    if (input.capacity() < kBlockBytes) input.reserve(kBlockBytes);
    const std::size_t n = std::min(size, kBlockBytes - input.size());
    input.append(data, n);
    data += n;
    size -= n;
    if (input.size() == kBlockBytes) Submit(false);
  }
  return !failed_;
}

void ParallelDeflate::Submit(bool last) {
  std::unique_ptr<Block> block = std::move(filling_);
  block->last = last;
  filling_ = std::make_unique<Block>();
  if (!last) {
    const std::string& input = block->input;
    const std::size_t keep = std::min(input.size(), kDictionaryBytes);
    filling_->dictionary.assign(input, input.size() - keep, keep);
  }
  // The whole stream in one block: no thread for it.
  if (last && in_flight_.empty()) {
    block->Deflate(level_);
    std::promise<void> done;
    done.set_value();
    in_flight_.emplace_back(std::move(block), done.get_future());
    return;
  }
  while (in_flight_.size() >= most_in_flight_) TakeOldest();
  Block* raw = block.get();
  const int level = level_;
  in_flight_.emplace_back(std::move(block), std::async(std::launch::async, [raw, level] { raw->Deflate(level); }));
}

void ParallelDeflate::TakeOldest() {
  auto& [block, done] = in_flight_.front();
  done.wait();
  if (block->ok) {
    out_ += block->output;
    crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, block->crc, static_cast<z_off_t>(block->input_size)));
  } else {
    failed_ = true;
  }
  in_flight_.pop_front();
}

bool ParallelDeflate::Finish() {
  if (!failed_) Submit(true);
  while (!in_flight_.empty()) TakeOldest();
  return !failed_;
}

}  // namespace sb::sheet::xlsx
