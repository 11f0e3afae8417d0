#pragma once
// sbsheet's window: the open workbooks as tabs above, their sheets as tabs
// below, and between them the grid of the chosen sheet, read from the
// running server a window's worth at a time (so that a sheet of 100,000
// rows scrolls as smoothly as one of ten). Displayed texts under their
// number formats, bold cells, column widths, comment marks with the
// comment on hover. Typing into a cell holds the server in edit mode (calls
// from elsewhere are turned away meanwhile); Enter enters the text as
// `sbsheet set` does, which the live link hears of; Escape drops it.
#include <QAbstractScrollArea>
#include <QMainWindow>
#include <memory>
#include <optional>

#include "sheet_source.h"

class QLineEdit;
class QTabBar;
class QLabel;

namespace sb::sbsheet {

class GridView : public QAbstractScrollArea {
 public:
  explicit GridView(SheetSource& source, QWidget* parent = nullptr);

  void ShowSheet(const std::wstring& book, const std::wstring& sheet);
  // Reads the shown part again (the server's contents change meanwhile).
  void Reload();
  std::pair<std::int32_t, std::int32_t> current() const { return {row_, column_}; }
  void SetCurrent(std::int32_t row, std::int32_t column);
  // Starts typing into the current cell (with `text`, as a key does).
  void BeginEdit(const QString& text);
  bool editing() const { return editor_ != nullptr; }
  // Where a cell lies in the viewport (for tests and the editor).
  QRect CellRect(std::int32_t row, std::int32_t column) const;
  QString CellText(std::int32_t row, std::int32_t column) const;
  std::wstring error() const { return error_; }

  static constexpr int kRowHeight = 20, kHeaderHeight = 22, kRowHeaderWidth = 64;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void scrollContentsBy(int, int) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool viewportEvent(QEvent*) override;
  bool eventFilter(QObject*, QEvent*) override;

 private:
  int ColumnWidth(std::int32_t column) const;
  std::optional<std::pair<std::int32_t, std::int32_t>> CellAt(QPoint p) const;
  void UpdateScrollBars();
  void Fetch();
  void EndEdit(bool commit);

  SheetSource& source_;
  std::wstring book_, sheet_;
  Block block_;
  std::int32_t usedRows_ = 0, usedColumns_ = 0;
  std::int32_t row_ = 1, column_ = 1;
  QLineEdit* editor_ = nullptr;
  std::wstring error_;
};

class GridWindow : public QMainWindow {
 public:
  // owns_server: the server runs in this process and ends with the window
  // (`sbsheet serve --window`): closing it asks about unsaved workbooks
  // first, as a spreadsheet does. Otherwise the window only looks on.
  explicit GridWindow(std::filesystem::path server_program, bool owns_server = false);
  // Follows the server: workbooks and sheets opened or closed, contents.
  void Sync();
  GridView& grid() { return *grid_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  SheetSource source_;
  QTabBar* books_;
  QTabBar* sheets_;
  GridView* grid_;
  QLabel* status_;
  std::vector<std::wstring> bookNames_, sheetNames_;
  bool ownsServer_;
};

// `sbsheet window`: the window over the running server until it is closed
// (owns_server: see GridWindow).
int RunGridWindow(const std::filesystem::path& server_program, bool owns_server = false);

}  // namespace sb::sbsheet
