#pragma once
// What the grid window reads from and writes to the running server: the
// open workbooks and sheets, a block of displayed texts with comments,
// bold cells and column widths, and a person's edit of one cell (edit
// mode while typing, then the same entry `sbsheet set` makes).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sheetapp/automation.h"

namespace sb::sbsheet {

using sb::sheetapp::Failure;

struct Block {
  std::int32_t row = 1, column = 1;  // top left, from 1
  std::int32_t rows = 0, columns = 0;
  std::vector<std::wstring> texts, comments;  // row by row
  std::vector<bool> bold;
  std::vector<double> widths;  // per column, in characters
  const std::wstring& Text(std::int32_t r, std::int32_t c) const { return texts[Index(r, c)]; }
  const std::wstring& Comment(std::int32_t r, std::int32_t c) const { return comments[Index(r, c)]; }
  bool Bold(std::int32_t r, std::int32_t c) const { return bold[Index(r, c)]; }
  bool Holds(std::int32_t r, std::int32_t c) const {
    return r >= row && r < row + rows && c >= column && c < column + columns;
  }
  size_t Index(std::int32_t r, std::int32_t c) const {
    return static_cast<size_t>(r - row) * static_cast<size_t>(columns) + static_cast<size_t>(c - column);
  }
};

class SheetSource {
 public:
  // server_program: the server's executable, the only process edit mode's
  // end is signalled to.
  explicit SheetSource(std::filesystem::path server_program);

  std::vector<std::wstring> Books();
  std::vector<std::wstring> Sheets(const std::wstring& book);
  // The last used row and column (0 when the sheet is untouched).
  std::pair<std::int32_t, std::int32_t> UsedEnd(const std::wstring& book, const std::wstring& sheet);
  Block Fetch(const std::wstring& book, const std::wstring& sheet, std::int32_t row, std::int32_t column,
              std::int32_t rows, std::int32_t columns);

  void BeginEdit();
  // Edit mode ends, then the cell takes the text as typed.
  void Commit(const std::wstring& book, const std::wstring& sheet, std::int32_t row, std::int32_t column,
              const std::wstring& text);
  void CancelEdit();
  bool editing() const { return editing_; }
  // The workbooks with unsaved changes, and the server's end (as `sbsheet
  // quit --discard` ends it).
  std::vector<std::wstring> Unsaved();
  void Quit();

 private:
  sb::sheetapp::Session& session();
  std::filesystem::path server_program_;
  std::unique_ptr<sb::sheetapp::Session> session_;
  bool editing_ = false;
};

// "B7" for row 7, column 2.
std::wstring CellName(std::int32_t row, std::int32_t column);

}  // namespace sb::sbsheet
