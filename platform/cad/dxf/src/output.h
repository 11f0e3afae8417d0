#pragma once
// The writer's output on its way to the sink: runs of the source text that
// go out unchanged, handed over as slices of it (not copied), and formatted
// bytes, in chunks of a quarter of a megabyte. Once a drawing needs more
// than one chunk the sink is called on a thread of its own, so that the
// writing of one chunk overlaps the formatting of the next; it is called one
// piece at a time, in file order, and every piece ends at a record's end.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "writer.h"

namespace sb::cad::dxf {

class Output {
 public:
  explicit Output(const TextSink& sink) : sink_(sink) {}
  ~Output();  // an output abandoned midway: the sink's thread stops
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Formatted bytes go here.
  std::string& Text();
  // Bytes of the source, which stay valid until Finish has returned.
  void Slice(std::string_view source);

  // For undoing formatted bytes: the size now, and back to it (nothing but
  // Text in between).
  std::size_t Mark();
  void Truncate(std::size_t mark) { text_.resize(mark); }

  // A chunk's worth is waiting; Flush hands it over (at a record's end).
  bool Full() const;
  void Flush();
  // The sink's first failure so far, for stopping early.
  DxfStatus status();
  // Hands over the rest and waits for the sink: its first failure, or Ok.
  DxfStatus Finish();

 private:
  struct Piece {
    bool owned;               // in the chunk's text, or a slice of the source
    std::size_t begin, size;  // offset in the chunk's text
    const char* data;         // the slice
  };
  struct Chunk {
    std::string text;
    std::vector<Piece> pieces;
  };
  void ClosePending();
  void CloseOwned();
  void Hand(Chunk chunk, bool last);
  DxfStatus Write(const Chunk& chunk);
  void Drain();
  std::string TakeSpare();

  const TextSink& sink_;
  std::string text_;
  std::vector<Piece> pieces_;
  std::size_t owned_begin_ = 0;
  std::size_t sliced_ = 0;  // bytes of slices in the chunk
  std::string_view pending_;  // the slice growing by adjacent runs

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> queue_;
  std::vector<std::string> spare_;  // texts of written chunks
  bool done_ = false;
  DxfStatus failure_;  // the sink's first
  std::jthread thread_;
};

}  // namespace sb::cad::dxf
