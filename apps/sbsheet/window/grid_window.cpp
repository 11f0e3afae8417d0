/*
 * Shows one sheet of the running spreadsheet server as a scrollable grid and lets a person type
 * into its cells. A half-second timer runs GridWindow::Sync, which matches the tabs to the open
 * workbooks and sheets and passes the chosen pair to GridView. There Reload asks how far the sheet
 * is used, sets the scroll bars and has Fetch copy the visible block into block_, from which
 * painting, hit tests and tooltips are answered without calling the server. Polling pauses between
 * BeginEdit and EndEdit, while the server is in edit mode. RunGridWindow needs its order kept:
 * toolkit, COM apartment, window.
 */
#include "grid_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "base/sheet_grid.h"
#include "base/text.h"

#include "com/apartment.h"
#include "framework/backend.h"
#include "framework/windowed.h"

namespace sb::sbsheet {

namespace {

QString Q(const std::wstring& s) { return QString::fromStdWString(s); }

// A displayed text that reads as a number stands at the cell's right.
bool LooksNumeric(const std::wstring& text) {
  if (text.empty()) return false;
  wchar_t* end = nullptr;
  std::wstring t;
  // Grouping commas, percent signs and spaces are dropped before parsing, so "1,250 %" is tried as
  // "1250".
  for (wchar_t c : text)
    if (c != L',' && c != L'%' && c != L' ') t += c;
  std::wcstod(t.c_str(), &end);
  // The whole rest has to parse: "12 May" becomes "12May", stops at the M and stays left. A lone
  // "%" leaves nothing to parse and is no number either.
  return end && *end == L'\0' && !t.empty();
}

}  // namespace

GridView::GridView(SheetSource& source, QWidget* parent) : QAbstractScrollArea(parent), source_(source) {
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Scroll bar values count rows and columns, not pixels: value v puts row or column v + 1 first
  // in view.
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setSingleStep(1);
}

// Turns a width in characters into pixels, 7 a character plus 5: the default 8.43 gives 64.
// Columns outside the fetched block take that default. The floor of 4 keeps the result positive,
// which the loop in CellAt needs to come to an end.
int GridView::ColumnWidth(std::int32_t column) const {
  double chars = block_.Holds(block_.row, column) && static_cast<size_t>(column - block_.column) < block_.widths.size()
                     ? block_.widths[static_cast<size_t>(column - block_.column)]
                     : 8.43;
  return std::max(4, static_cast<int>(std::lround(chars * 7 + 5)));
}

void GridView::ShowSheet(const std::wstring& book, const std::wstring& sheet) {
  // Sync calls this on each pass, so an unchanged choice must return here, or the current cell and
  // scroll position would jump back to A1 twice a second.
  if (book == book_ && sheet == sheet_) return;
  if (editor_) EndEdit(false);
  book_ = book, sheet_ = sheet;
  row_ = column_ = 1;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  Reload();
}

void GridView::UpdateScrollBars() {
  // A viewport 622 high has (622 - 22) / 20 = 30 whole rows. At least 1 is assumed, so a tiny
  // window still gets a usable page step.
  int visibleRows = std::max(1, (viewport()->height() - kHeaderHeight) / kRowHeight);
  // The range runs 100 rows past the used part, up to the sheet's end. With 500 used rows and 30
  // visible, rows is 600 and the last scroll value 570, which shows rows 571 to 600.
  std::int32_t rows = std::min(kSheetRows, std::max(usedRows_ + 100, visibleRows + 1));
  std::int32_t columns = std::min(kSheetColumns, std::max(usedColumns_ + 10, 26));
  verticalScrollBar()->setRange(0, std::max(0, rows - visibleRows));
  verticalScrollBar()->setPageStep(visibleRows);
  // Column widths vary, so a fixed 5 columns stands for a page here instead of a measured count.
  horizontalScrollBar()->setRange(0, std::max(0, columns - 5));
  horizontalScrollBar()->setPageStep(5);
}

void GridView::Fetch() {
  if (book_.empty() || sheet_.empty()) return;
  std::int32_t top = verticalScrollBar()->value() + 1, left = horizontalScrollBar()->value() + 1;
  // The division drops a partly visible row, and the 2 extra rows cover it at the bottom edge.
  std::int32_t rows = viewport()->height() / kRowHeight + 2;
  // Room is made for columns averaging 20 pixels: a width of 800 asks for 42. Here and for the
  // rows, the count is cut so that the range ends at the sheet's edge.
  std::int32_t columns = std::min<std::int32_t>(kSheetColumns - left + 1, viewport()->width() / 20 + 2);
  rows = std::min<std::int32_t>(kSheetRows - top + 1, rows);
  try {
    // A failure throws before the assignment, so block_ keeps the last contents read and stays
    // paintable under the error text.
    block_ = source_.Fetch(book_, sheet_, top, left, rows, columns);
    error_.clear();
  } catch (const Failure& f) {
    // Busy (another's edit mode) or gone: shown, and tried again later.
    error_ = sb::FromUtf8(f.message);
  }
  viewport()->update();
}

void GridView::Reload() {
  // While the editor is open the server turns calls away, so nothing is read again until EndEdit
  // has cleared editor_.
  if (editor_ || book_.empty()) return;
  try {
    auto [rows, columns] = source_.UsedEnd(book_, sheet_);
    usedRows_ = rows, usedColumns_ = columns;
  } catch (const Failure& f) {
    error_ = sb::FromUtf8(f.message);
  }
  // Setting the range can pull the scroll position back, so it comes before Fetch, which reads its
  // top left cell from the scroll bars.
  UpdateScrollBars();
  Fetch();
}

// Adds up the widths of the columns from the first visible one. Unscrolled and with columns 64
// wide, B3 lies at x = 64 + 64 = 128 and y = 22 + 2 * 20 = 62. A cell above or left of the view
// gives a null rectangle; one past the right or bottom edge still gets its place outside the
// viewport.
QRect GridView::CellRect(std::int32_t row, std::int32_t column) const {
  std::int32_t top = verticalScrollBar()->value() + 1, left = horizontalScrollBar()->value() + 1;
  if (row < top || column < left) return {};
  int x = kRowHeaderWidth;
  for (std::int32_t c = left; c < column; ++c) x += ColumnWidth(c);
  return QRect(x, kHeaderHeight + (row - top) * kRowHeight, ColumnWidth(column), kRowHeight);
}

// A cell outside the fetched block gives an empty string, whatever the sheet holds there.
QString GridView::CellText(std::int32_t row, std::int32_t column) const {
  return block_.Holds(row, column) ? Q(block_.Text(row, column)) : QString();
}

// The inverse of CellRect; a point on the headers gives no cell. The result isn't held to the
// sheet's size: SetCurrent clamps it, and viewportEvent checks it with Holds.
std::optional<std::pair<std::int32_t, std::int32_t>> GridView::CellAt(QPoint p) const {
  if (p.x() < kRowHeaderWidth || p.y() < kHeaderHeight) return std::nullopt;
  std::int32_t row = verticalScrollBar()->value() + 1 + (p.y() - kHeaderHeight) / kRowHeight;
  std::int32_t column = horizontalScrollBar()->value() + 1;
  // x is the right edge of the candidate column, and the loop steps on until that edge lies beyond
  // the point. All the work is in the loop's header.
  for (int x = kRowHeaderWidth + ColumnWidth(column); x <= p.x(); x += ColumnWidth(++column)) {
  }
  return std::make_pair(row, column);
}

void GridView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const QPalette& pal = palette();
  p.fillRect(viewport()->rect(), pal.color(QPalette::Base));
  std::int32_t top = verticalScrollBar()->value() + 1, left = horizontalScrollBar()->value() + 1;
  int w = viewport()->width(), h = viewport()->height();
  QColor grid(218, 220, 224), header(240, 241, 243);
  QFont normal = font(), bold = font();
  bold.setBold(true);
  // Column headers and cells, column by column.
  int x = kRowHeaderWidth;
  for (std::int32_t c = left; x < w && c <= kSheetColumns; ++c) {
    int cw = ColumnWidth(c);
    p.fillRect(x, 0, cw, kHeaderHeight, header);
    p.setPen(grid);
    p.drawLine(x + cw - 1, 0, x + cw - 1, h);
    p.setPen(pal.color(QPalette::Text));
    p.setFont(normal);
    p.drawText(QRect(x, 0, cw, kHeaderHeight), Qt::AlignCenter, Q(ColumnLetters(c)));
    for (std::int32_t r = top, y = kHeaderHeight; y < h && r <= kSheetRows; ++r, y += kRowHeight) {
      // Cells the block doesn't hold stay blank until a fetch brings them.
      if (!block_.Holds(r, c)) continue;
      const std::wstring& text = block_.Text(r, c);
      QRect cell(x + 3, y, cw - 6, kRowHeight);
      if (!text.empty()) {
        p.setFont(block_.Bold(r, c) ? bold : normal);
        p.setPen(pal.color(QPalette::Text));
        p.drawText(cell, Qt::AlignVCenter | (LooksNumeric(text) ? Qt::AlignRight : Qt::AlignLeft), Q(text));
      }
      if (!block_.Comment(r, c).empty()) {
        // The comment's mark: a small red corner.
        QPolygon corner;
        // For a cell at x = 64 and 64 wide the corners are (121, y), (127, y) and (127, y + 6),
        // which ends on the grid line.
        corner << QPoint(x + cw - 7, y) << QPoint(x + cw - 1, y) << QPoint(x + cw - 1, y + 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 40, 40));
        p.drawPolygon(corner);
        p.setBrush(Qt::NoBrush);
      }
    }
    x += cw;
  }
  // Row headers and the row lines.
  p.setFont(normal);
  // Drawn after the cells, so that the row lines run unbroken across the whole width.
  for (std::int32_t r = top, y = kHeaderHeight; y < h && r <= kSheetRows; ++r, y += kRowHeight) {
    p.fillRect(0, y, kRowHeaderWidth, kRowHeight, header);
    p.setPen(pal.color(QPalette::Text));
    p.drawText(QRect(0, y, kRowHeaderWidth - 4, kRowHeight), Qt::AlignVCenter | Qt::AlignRight, QString::number(r));
    p.setPen(grid);
    p.drawLine(0, y + kRowHeight - 1, w, y + kRowHeight - 1);
  }
  p.fillRect(0, 0, kRowHeaderWidth, kHeaderHeight, header);
  // The current cell.
  QRect current = CellRect(row_, column_);
  // A current cell scrolled off above or to the left has a null rectangle and gets no frame.
  if (!current.isNull()) {
    p.setPen(QPen(QColor(26, 115, 232), 2));
    p.setBrush(Qt::NoBrush);
    // An outline reaches one pixel beyond its rectangle's size, so the right and bottom are drawn
    // in by one.
    p.drawRect(current.adjusted(0, 0, -1, -1));
  }
  if (!error_.empty()) {
    p.setPen(QColor(180, 0, 0));
    p.drawText(viewport()->rect().adjusted(8, 0, -8, -6), Qt::AlignBottom | Qt::AlignLeft, Q(error_));
  }
}

void GridView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  // The number of whole rows depends on the height, so the range is set anew before the larger or
  // smaller block is read.
  UpdateScrollBars();
  Fetch();
}

// Qt calls this when a scroll bar's value changes. No pixels are shifted: the new block is read
// and the viewport painted again. An open editor wouldn't move with its cell, so its text is
// entered first.
void GridView::scrollContentsBy(int, int) {
  if (editor_) EndEdit(true);
  Fetch();
}

// Moves the current cell and scrolls just far enough to show it. Out-of-range targets are clamped,
// so the key handler can pass row_ - 1 from row 1. An open edit must be ended before the call,
// because EndEdit commits to row_ and column_.
void GridView::SetCurrent(std::int32_t row, std::int32_t column) {
  row_ = std::clamp(row, 1, kSheetRows);
  column_ = std::clamp(column, 1, kSheetColumns);
  // Keep it in view.
  int visibleRows = std::max(1, (viewport()->height() - kHeaderHeight) / kRowHeight);
  // With 30 visible rows and value 0, moving to row 31 sets the value to 1, and rows 2 to 31 show.
  if (row_ - 1 < verticalScrollBar()->value()) verticalScrollBar()->setValue(row_ - 1);
  else if (row_ - 1 >= verticalScrollBar()->value() + visibleRows) verticalScrollBar()->setValue(row_ - visibleRows);
  // A column cut off at the right becomes the second visible one: column 12 sets the value to 10,
  // so column 11 comes first.
  if (column_ - 1 < horizontalScrollBar()->value()) horizontalScrollBar()->setValue(column_ - 1);
  else if (CellRect(row_, column_).right() > viewport()->width()) horizontalScrollBar()->setValue(column_ - 2);
  viewport()->update();
}

void GridView::mousePressEvent(QMouseEvent* e) {
  if (auto cell = CellAt(e->position().toPoint())) {
    // Entered before the move, or the text would land in the clicked cell.
    if (editor_) EndEdit(true);
    SetCurrent(cell->first, cell->second);
  }
}

void GridView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (auto cell = CellAt(e->position().toPoint())) {
    // Qt sends a press ahead of the double click, so mousePressEvent has already entered an edit
    // left open elsewhere.
    SetCurrent(cell->first, cell->second);
    BeginEdit(CellText(row_, column_));
  }
}

void GridView::mouseMoveEvent(QMouseEvent* e) { QAbstractScrollArea::mouseMoveEvent(e); }

bool GridView::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    // A comment shows while the pointer rests on its cell.
    auto* help = static_cast<QHelpEvent*>(e);
    auto cell = CellAt(help->pos());
    // Holds has to come first: Comment indexes its vector without a bounds check.
    if (cell && block_.Holds(cell->first, cell->second) && !block_.Comment(cell->first, cell->second).empty())
      QToolTip::showText(help->globalPos(), Q(block_.Comment(cell->first, cell->second)), viewport());
    else
      QToolTip::hideText();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(e);
}

void GridView::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Up: SetCurrent(row_ - 1, column_); return;
    case Qt::Key_Down: SetCurrent(row_ + 1, column_); return;
    case Qt::Key_Left: SetCurrent(row_, column_ - 1); return;
    case Qt::Key_Right:
    case Qt::Key_Tab: SetCurrent(row_, column_ + 1); return;
    // The page step is the count of whole visible rows that UpdateScrollBars set.
    case Qt::Key_PageDown: SetCurrent(row_ + verticalScrollBar()->pageStep(), column_); return;
    case Qt::Key_PageUp: SetCurrent(row_ - verticalScrollBar()->pageStep(), column_); return;
    case Qt::Key_F2: BeginEdit(CellText(row_, column_)); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: SetCurrent(row_ + 1, column_); return;
    default: break;
  }
  // A printable character starts an edit that replaces the cell's text, where F2 starts from the
  // text shown. Control characters, such as Ctrl+C gives, fail isPrint and go to the base class.
  if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
    BeginEdit(e->text());
    return;
  }
  QAbstractScrollArea::keyPressEvent(e);
}

void GridView::BeginEdit(const QString& text) {
  if (editor_ || book_.empty()) return;
  try {
    // The server enters edit mode before the editor exists. If it refuses, no editor opens and the
    // reason is painted instead.
    source_.BeginEdit();
  } catch (const Failure& f) {
    error_ = sb::FromUtf8(f.message);
    viewport()->update();
    return;
  }
  // A child of the viewport shares its coordinates, so CellRect's result fits as it is.
  editor_ = new QLineEdit(viewport());
  editor_->setFrame(false);
  editor_->setGeometry(CellRect(row_, column_).adjusted(1, 1, -1, -1));
  editor_->setText(text);
  // The filter sees Enter and Escape before the line edit does.
  editor_->installEventFilter(this);
  editor_->show();
  editor_->setFocus();
}

void GridView::EndEdit(bool commit) {
  if (!editor_) return;
  // editor_ is cleared before anything else. Reload returns early while it is set, and a scroll
  // set off from here would otherwise end the same edit again.
  QLineEdit* editor = std::exchange(editor_, nullptr);
  std::wstring text = editor->text().toStdWString();
  editor->removeEventFilter(this);
  // This can run inside the editor's own key event, by way of eventFilter, so the widget is
  // deleted later from the event loop and not under Qt's feet.
  editor->deleteLater();
  setFocus();
  try {
    // Commit leaves edit mode by itself, so both branches end it.
    if (commit) source_.Commit(book_, sheet_, row_, column_, text);
    else source_.CancelEdit();
    error_.clear();
  } catch (const Failure& f) {
    error_ = sb::FromUtf8(f.message);
  }
  Reload();
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      EndEdit(true);
      // EndEdit commits to row_ and column_, so the step down comes after it: text typed in B2
      // goes to B2, then B3 is current.
      SetCurrent(row_ + 1, column_);
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      EndEdit(false);
      return true;
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

GridWindow::GridWindow(std::filesystem::path server_program, bool owns_server)
    : source_(std::move(server_program)), ownsServer_(owns_server) {
  auto* centre = new QWidget(this);
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  books_ = new QTabBar(centre);
  books_->setExpanding(false);
  // The view keeps a reference to source_, so the edits and reads of both classes share one
  // session.
  grid_ = new GridView(source_, centre);
  sheets_ = new QTabBar(centre);
  sheets_->setShape(QTabBar::RoundedSouth);
  sheets_->setExpanding(false);
  layout->addWidget(books_);
  layout->addWidget(grid_, 1);
  layout->addWidget(sheets_);
  setCentralWidget(centre);
  status_ = new QLabel(this);
  statusBar()->addWidget(status_, 1);
  setWindowTitle(QStringLiteral("sbsheet"));
  resize(1000, 700);
  // These fire when a person picks a tab; Sync blocks them while it rebuilds the tabs itself.
  connect(books_, &QTabBar::currentChanged, this, [this](int) { Sync(); });
  connect(sheets_, &QTabBar::currentChanged, this, [this](int) { Sync(); });
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] {
    // The apartment's own messages, between the toolkit's.
    sb::ui::ServeMessages(std::chrono::milliseconds(0));
    Sync();
    // Sync leaves an unchanged sheet alone, so changed cell contents come in through this call.
    grid_->Reload();
  });
  timer->start(500);
  grid_->setFocus();
}

void GridWindow::Sync() {
  if (grid_->editing()) return;
  std::vector<std::wstring> books;
  try {
    books = source_.Books();
  } catch (const Failure&) {
    return;  // busy or gone: the grid says which
  }
  if (books != bookNames_) {
    // Without the blocker, removing and adding tabs would fire currentChanged and enter Sync again
    // halfway through the rebuild.
    QSignalBlocker block(books_);
    // The choice is kept by name, as positions shift: if A closes while B is shown, B moves from
    // tab 1 to tab 0 and is chosen again. If the name is gone, the first tab becomes current.
    QString shown = books_->currentIndex() >= 0 ? books_->tabText(books_->currentIndex()) : QString();
    while (books_->count()) books_->removeTab(0);
    for (const auto& b : books) books_->addTab(Q(b));
    for (int i = 0; i < books_->count(); ++i)
      if (books_->tabText(i) == shown) books_->setCurrentIndex(i);
    bookNames_ = books;
  }
  std::wstring book = books_->currentIndex() >= 0 ? books_->tabText(books_->currentIndex()).toStdWString() : L"";
  std::vector<std::wstring> sheets;
  // With no workbook, or on a failed call, the list stays empty and the sheet tabs are cleared to
  // match.
  if (!book.empty()) try {
      sheets = source_.Sheets(book);
    } catch (const Failure&) {
    }
  if (sheets != sheetNames_) {
    QSignalBlocker block(sheets_);
    QString shown = sheets_->currentIndex() >= 0 ? sheets_->tabText(sheets_->currentIndex()) : QString();
    while (sheets_->count()) sheets_->removeTab(0);
    for (const auto& s : sheets) sheets_->addTab(Q(s));
    for (int i = 0; i < sheets_->count(); ++i)
      if (sheets_->tabText(i) == shown) sheets_->setCurrentIndex(i);
    sheetNames_ = sheets;
  }
  std::wstring sheet = sheets_->currentIndex() >= 0 ? sheets_->tabText(sheets_->currentIndex()).toStdWString() : L"";
  grid_->ShowSheet(book, sheet);
  auto [row, column] = grid_->current();
  // A move of the current cell reaches the status bar here, at the next Sync, and not from
  // SetCurrent.
  status_->setText(Q(CellName(row, column)) + QStringLiteral("  ") + grid_->CellText(row, column));
  setWindowTitle(book.empty() ? QStringLiteral("sbsheet") : Q(book) + QStringLiteral(" - sbsheet"));
}

void GridWindow::closeEvent(QCloseEvent* event) {
  if (!ownsServer_) {
    QMainWindow::closeEvent(event);
    return;
  }
  try {
    QStringList names;
    for (const auto& name : source_.Unsaved()) names << QStringLiteral("\"%1\"").arg(Q(name));
    if (!names.isEmpty() &&
        QMessageBox::question(this, QStringLiteral("sbsheet"),
                              QStringLiteral("Unsaved changes in %1. Quit and discard them?").arg(names.join(", "))) !=
            QMessageBox::Yes) {
      // Ignoring the event keeps the window open, and the return skips Quit, so the server runs on
      // with its workbooks.
      event->ignore();
      return;
    }
    source_.Quit();
  } catch (const Failure&) {
    // The server is gone already: nothing is left to lose.
  }
  QMainWindow::closeEvent(event);
}

int RunGridWindow(const std::filesystem::path& server_program, bool owns_server) {
  if (!sb::ui::StartToolkit()) {
    std::fputs("sbsheet: no display to show the window on (DISPLAY is not set)\n", stderr);
    return 1;
  }
  // The session attaches from this thread and needs an apartment, so this comes before the window
  // and its first Sync.
  if (FAILED(CoInitialize(nullptr))) {
    std::fputs("sbsheet: cannot enter a COM apartment\n", stderr);
    return 1;
  }
  int status = 0;
  {
    // The inner block destroys the window, and the COM pointers its session holds, before
    // CoUninitialize closes the apartment.
    GridWindow window(server_program, owns_server);
    window.Sync();
    window.show();
    status = QApplication::exec();
  }
  CoUninitialize();
  return status;
}

}  // namespace sb::sbsheet
