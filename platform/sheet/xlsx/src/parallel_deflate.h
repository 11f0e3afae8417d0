#pragma once
// One raw deflate stream (as a zip entry holds it) made on several
// processors. The input is cut into blocks; each block is deflated on a
// thread of its own, primed with the 32 KiB before it as its dictionary, and
// ended on a byte boundary (an empty stored block), so the pieces joined in
// order are one stream any inflater reads. With the dictionary a cut costs
// only the few bytes of its marker: back references still reach into the
// block before. Input smaller than a block is deflated on the calling
// thread at its end, as one piece.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <string>

namespace sb::sheet::xlsx {

class ParallelDeflate {
 public:
  explicit ParallelDeflate(int level);
  ~ParallelDeflate();  // waits for the blocks still being deflated
  ParallelDeflate(const ParallelDeflate&) = delete;
  ParallelDeflate& operator=(const ParallelDeflate&) = delete;

  // False once deflating failed (out of memory).
  bool Write(const char* data, std::size_t size);
  // Ends the stream; false when any block failed.
  bool Finish();

  // After Finish: the stream, and the CRC-32 and size of what went in.
  const std::string& bytes() const { return out_; }
  std::uint32_t crc() const { return crc_; }
  std::uint64_t size() const { return size_; }

 private:
  struct Block;
  // Hands the block being filled to a thread; at most a few are under way
  // (their input and output are held meanwhile), so this may first wait
  // for the oldest and take its bytes.
  void Submit(bool last);
  // Joins the oldest block's bytes to the stream.
  void TakeOldest();

  const int level_;
  const std::size_t most_in_flight_;
  std::unique_ptr<Block> filling_;
  std::deque<std::pair<std::unique_ptr<Block>, std::future<void>>> in_flight_;
  std::string out_;
  std::uint32_t crc_;
  std::uint64_t size_ = 0;
  bool failed_ = false;
};

}  // namespace sb::sheet::xlsx
