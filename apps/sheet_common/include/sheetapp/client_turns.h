#pragma once
// One automation client at a time. Two hosts exporting into the one
// application at once would each follow the active workbook and sheet, and
// their calls would interleave: each drawing's rows would land partly in
// the other's workbook. So the process whose call came first has the
// application to itself until its connection ends (the operation released
// everything) or it has made no call for `gap` (a client that holds a link
// open between operations). Meanwhile another client's calls are refused as
// the platform refuses calls to a busy application, RPC_E_CALL_REJECTED, and
// the client reports it as such. This program's own commands ("sbsheet
// set", ...) are a person working in the spreadsheet and always go through.
#include <chrono>
#include <mutex>

namespace sb::sheetapp {

class ClientTurns {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ClientTurns(Clock::duration gap) : gap_(gap) {}

  // Whether a call from process `pid` is served now (and `pid` then has
  // the turn).
  bool Admit(long pid, Clock::time_point now = Clock::now());
  void Gone(long pid);

 private:
  static bool IsThisProgram(long pid);

  const Clock::duration gap_;
  std::mutex mu_;
  long holder_ = 0;
  Clock::time_point last_call_{};
};

}  // namespace sb::sheetapp
