#include "output.h"

namespace sb::cad::dxf {

namespace {

// A quarter of a megabyte: few calls of the sink, and the buffers in
// flight stay small beside the drawing.
constexpr std::size_t kChunk = 256 << 10;
// A shorter run of unchanged records is copied with the formatted bytes
// around it: a piece of its own would cost the sink a call for a few bytes.
constexpr std::size_t kSliceMin = 64 << 10;
// Chunks handed over and not yet written: what the formatting may run ahead.
// With one, a chunk is formatted while the one before it is written.
constexpr std::size_t kInFlight = 1;
// Room for a chunk and the record that fills it, so that its text never
// doubles.
constexpr std::size_t kRoom = kChunk + (kChunk >> 2);

}  // namespace

Output::~Output() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
    queue_.clear();
  }
  changed_.notify_all();
}

std::string& Output::Text() {
  ClosePending();
  return text_;
}

void Output::Slice(std::string_view source) {
  if (source.empty()) return;
  if (!pending_.empty() && pending_.data() + pending_.size() == source.data()) {
    pending_ = std::string_view(pending_.data(), pending_.size() + source.size());
    return;
  }
  ClosePending();
  pending_ = source;
}

std::size_t Output::Mark() {
  ClosePending();
  return text_.size();
}

void Output::ClosePending() {
  if (pending_.empty()) return;
  if (pending_.size() < kSliceMin) {
    text_.append(pending_);
  } else {
    CloseOwned();
    pieces_.push_back({false, 0, pending_.size(), pending_.data()});
    sliced_ += pending_.size();
  }
  pending_ = {};
}

void Output::CloseOwned() {
  if (text_.size() > owned_begin_) pieces_.push_back({true, owned_begin_, text_.size() - owned_begin_, nullptr});
  owned_begin_ = text_.size();
}

bool Output::Full() const { return text_.size() + sliced_ + pending_.size() >= kChunk; }

void Output::Flush() {
  ClosePending();
  CloseOwned();
  Chunk chunk{std::move(text_), std::move(pieces_)};
  text_ = TakeSpare();
  pieces_.clear();
  owned_begin_ = sliced_ = 0;
  Hand(std::move(chunk), false);
}

std::string Output::TakeSpare() {
  std::string text;
  {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      text = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (text.capacity() < kRoom) text.reserve(kRoom);
  return text;
}

DxfStatus Output::status() {
  std::lock_guard lock(mutex_);
  return failure_;
}

DxfStatus Output::Finish() {
  ClosePending();
  CloseOwned();
  Hand(Chunk{std::move(text_), std::move(pieces_)}, true);
  {
    std::unique_lock lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  return failure_;
}

DxfStatus Output::Write(const Chunk& chunk) {
  for (const Piece& p : chunk.pieces) {
    std::string_view bytes = p.owned ? std::string_view(chunk.text).substr(p.begin, p.size)
                                     : std::string_view(p.data, p.size);
    if (DxfStatus s = sink_(bytes); !s) return s;
  }
  return DxfStatus::Ok();
}

void Output::Hand(Chunk chunk, bool last) {
  if (chunk.pieces.empty()) return;
  // A drawing that fits one chunk is written here and now.
  if (last && !thread_.joinable()) {
    if (failure_) failure_ = Write(chunk);
    return;
  }
  if (!thread_.joinable()) thread_ = std::jthread([this] { Drain(); });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.size() < kInFlight || !failure_; });
  if (!failure_) return;  // the sink failed: nothing more goes to it
  queue_.push_back(std::move(chunk));
  lock.unlock();
  changed_.notify_all();
}

void Output::Drain() {
  for (;;) {
    Chunk chunk;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !queue_.empty() || done_; });
      if (queue_.empty()) return;
      chunk = std::move(queue_.front());
      queue_.pop_front();
    }
    DxfStatus s = Write(chunk);
    {
      std::lock_guard lock(mutex_);
      if (!s && failure_) failure_ = s;
      // The written chunk's text is the next chunk's: the formatting
      // reuses the same few buffers whatever the drawing's size.
      if (spare_.empty()) {
        chunk.text.clear();
        spare_.push_back(std::move(chunk.text));
      }
    }
    changed_.notify_all();
  }
}

}  // namespace sb::cad::dxf
