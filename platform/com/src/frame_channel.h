#pragma once
// Whole frames between this process and another, both ways: over the
// socket, or over byte rings in shared memory once both sides have them
// (the socket then carries only doorbells for a sleeping reader and the news
// of the peer's end). Also who reads when: a thread waiting for its reply
// or lingering after an answer reads for itself, and the reader thread
// stays away meanwhile.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "com/remote/wire_format.h"
#include "com/remote/wire_socket.h"
#include "shared_rings.h"

namespace sb::com {

class FrameChannel {
 public:
  enum class ReadResult {
    kNothing,  // nothing to read (yet), or another thread reads it
    kFrame,    // one message is in `body`
    kHandled,  // something was read that is no message (the rings hello)
    kGone,     // the channel must close
  };

  // `dialled`: we connected, and may hand rings to the peer (OfferRings).
  FrameChannel(wire::UniqueFd fd, bool dialled);

  // The dialling side's first message: the rings go to the peer with it.
  // Without shared memory to be had the socket carries everything. False
  // when the socket would not take it.
  [[nodiscard]] bool OfferRings();
  // The calling process at the other end of the socket; 0 when not known.
  long PeerPid() const;

  enum class SendResult { kSent, kTooLarge, kGone };
  // Sends `message` as one frame, in one write together with the releases
  // waiting to go. kTooLarge when it is over the size limit (the releases
  // then keep waiting); kGone once the channel is gone.
  SendResult Send(const wire::Request& message);
  SendResult Send(const wire::Reply& message);
  SendResult Send(const wire::Release& message);
  // A release goes with the next message when calls are under way (they
  // come in runs and each would otherwise cost a write of its own), at once
  // when the channel is idle, and by the reader thread at the latest once
  // the calls have stopped.
  void SendRelease(const wire::Release& release);

  // Reads one message when one arrives within `timeout_ms` and nobody else
  // is reading.
  ReadResult Read(int timeout_ms, std::vector<std::uint8_t>& body);
  // A whole message waits, already read from the socket or the ring.
  bool frame_buffered() const { return frame_buffered_.load(); }
  // Where the peer last wrote from (see SpinPacer); -1 when not known.
  int PeerCpu() const;

  // A thread starts or stops reading for itself (a caller waiting for its
  // reply, a server thread lingering). While one does, and for a moment
  // after the last one stopped, the reader thread stays away instead of
  // waking for every message they read; `hand_over` brings it back at once,
  // for a thread that stops before what it waits for came.
  void StartReading();
  void StopReading(bool hand_over);
  // The reader thread's turn: waits until no thread reads for itself, then
  // sends the releases left waiting by the last run of calls. False when
  // they could not go (the channel is gone). EndReaderTurn after its read.
  [[nodiscard]] bool AwaitReaderTurn();
  void EndReaderTurn();
  // Writers waiting for room give up; then Shutdown ends the socket.
  void MarkDown() { down_.store(true); }
  void Shutdown();

 private:
  using Clock = std::chrono::steady_clock;

  template <typename Message>
  SendResult SendOne(const Message& message);
  // The waiting releases as frames in releases_out_, and the queue
  // emptied; under write_mu_.
  void TakeReleasesLocked();
  // Writes whole frames to the peer (ring or socket); under write_mu_.
  [[nodiscard]] bool WriteLocked(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail = {});
  // The reader thread's sleep while the rings carry the messages: on the
  // socket (doorbells, the peer's end) unless bytes wait in the ring.
  // kHandled when bytes may wait, kNothing after a quiet time-out, kGone
  // once the peer is gone and nothing is left to read.
  ReadResult SleepOnRing(int timeout_ms);
  // Takes the doorbells waiting on the socket; false once the peer closed.
  bool TakeDoorbells();
  // The answering side takes over the rings (the memory file `fd`) its
  // peer handed over with its first message; false, and `fd` closed, when
  // they are not fit for use.
  [[nodiscard]] bool AdoptRings(UniqueFd fd);

  wire::UniqueFd fd_;
  wire::UniqueFd wake_fd_;  // an eventfd: brings the reader thread out of its poll
  const bool dialled_;
  // The rings, once both sides have them: set before `shared_` turns true,
  // by the dialling side before its reader starts, by the answering side
  // while it reads its peer's first message (nothing is written before).
  std::unique_ptr<SharedRings> rings_;
  std::atomic<bool> shared_{false};
  std::atomic<bool> down_{false};  // closed: writers waiting for room give up
  std::mutex write_mu_;
  // Under write_mu_: the frames of one write, kept between writes so that
  // a call costs no allocation.
  std::vector<std::uint8_t> message_out_;
  std::vector<std::uint8_t> releases_out_;
  std::vector<wire::Release> releases_due_;
  std::mutex read_mu_;                       // held while one thread takes one message
  wire::FrameReader frames_;                 // under read_mu_
  std::atomic<bool> frame_buffered_{false};  // frames_ holds a whole message
  std::mutex spin_mu_;
  std::condition_variable spin_cv_;
  // Under spin_mu_:
  int spinning_callers_ = 0;            // threads reading for themselves
  Clock::time_point last_read_end_{};   // when the last of them stopped
  bool handed_over_ = false;            // the reader thread is wanted at once
  bool reader_polling_ = false;         // the reader thread waits on the socket
  std::vector<wire::Release> releases_;  // waiting to go
};

}  // namespace sb::com
