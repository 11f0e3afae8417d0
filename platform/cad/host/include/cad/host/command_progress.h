#pragma once
// How far the running command has got, as far as the host can tell.
//
// No command tells the host of its progress: the host has no call for it.
// So the host counts what it sees. The amount done is the number of block
// references of the drawing the command has opened so far, each counted
// once; the whole is the number in the last selection set handed to the
// command (acedSSGet), or else every block reference of the drawing's
// spaces (model space and the layouts). An export or an import opens each
// reference it writes or changes, so the count follows its rows. A
// reference opened again (a second walk) is not counted again; a command
// that opens no reference shows no amount, only that it runs.
#include <cstdint>
#include <optional>
#include <utility>
#include <unordered_set>

#include "cad/dbmain.h"

namespace sb::cad::host {

struct Progress {
  std::int64_t done = 0;
  std::int64_t total = 0;  // 0: no amount known
};

class CommandProgress : private AcDbDatabase::OpenWatch {
 public:
  CommandProgress() = default;
  CommandProgress(const CommandProgress&) = delete;
  CommandProgress& operator=(const CommandProgress&) = delete;
  ~CommandProgress() override = default;

  // The outermost command starts on the drawing (null: none) and ends;
  // `still_open`: that drawing was not closed meanwhile.
  void Begin(AcDbDatabase* db);
  void End(bool still_open);
  // A selection set of so many entities was handed to the command.
  void NoteSelection(std::int64_t count);
  AcDbDatabase* database() const { return db_; }
  // While one lives, opens are the host's own (its window reading the
  // drawing at a question of the command) and not counted.
  class Aside {
   public:
    explicit Aside(CommandProgress& progress) : progress_(progress), was_(std::exchange(progress.counting_, true)) {}
    ~Aside() { progress_.counting_ = was_; }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

   private:
    CommandProgress& progress_;
    bool was_;
  };
  // The whole is counted when first asked: a short command never pays
  // for it.
  Progress Now();

 private:
  void opened(const AcDbObject& object) override;
  std::int64_t ReferencesOfSpaces();

  AcDbDatabase* db_ = nullptr;
  std::unordered_set<const AcDbObject*> seen_;
  std::optional<std::int64_t> selected_, spaces_;
  bool counting_ = false;  // the host's own opens (counting the whole, Aside)
};

}  // namespace sb::cad::host
