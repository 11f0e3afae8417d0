/*
 * Shows the host's text, renders the prompt with clickable keywords and turns what the person does
 * into answers for the host. Enter, a clicked keyword and outside callers all go through Answer,
 * which echoes the line and queues it; Escape sets a flag instead. Nothing is pushed to the host:
 * its reader polls TakeAnswer and TakeCancel, and both consume what they return. SetPrompt should
 * come before the answer, since the echo uses the prompt last shown.
 */
#include "command_pane.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace sb::sbcad {

namespace {

QString Escaped(const std::wstring& text) { return QString::fromStdWString(text).toHtmlEscaped(); }

// "Pick [Export/Import] <Export>: " with each keyword a link.
QString PromptHtml(const std::wstring& prompt) {
  // For "Pick [Export/Import] <Export>: " open is 5 and close is 19, so the links are cut from
  // "Export/Import". Without a bracket pair the prompt is shown as plain escaped text.
  size_t open = prompt.find(L'['), close = prompt.find(L']', open == std::wstring::npos ? 0 : open);
  if (open == std::wstring::npos || close == std::wstring::npos) return Escaped(prompt);
  QString html = Escaped(prompt.substr(0, open + 1));
  std::wstring inside = prompt.substr(open + 1, close - open - 1);
  size_t start = 0;
  for (;;) {
    size_t slash = inside.find(L'/', start);
    std::wstring word = inside.substr(start, slash == std::wstring::npos ? std::wstring::npos : slash - start);
    html += QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromStdWString(word).toHtmlEscaped(), Escaped(word));
    if (slash == std::wstring::npos) break;
    html += QStringLiteral("/");
    start = slash + 1;
  }
  return html + Escaped(prompt.substr(close));
}

}  // namespace

CommandPane::CommandPane(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  output_ = new QPlainTextEdit(this);
  output_->setReadOnly(true);
  output_->setMaximumBlockCount(5000);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  output_->setFont(mono);
  layout->addWidget(output_, 1);
  // The prompt above the line typed: a prompt with its options is long.
  prompt_ = new QLabel(this);
  prompt_->setTextFormat(Qt::RichText);
  prompt_->setWordWrap(true);
  prompt_->setFont(mono);
  input_ = new QLineEdit(this);
  input_->setFont(mono);
  input_->installEventFilter(this);
  layout->addWidget(prompt_);
  layout->addWidget(input_);
  connect(prompt_, &QLabel::linkActivated, this, [this](const QString& keyword) { Answer(keyword.toStdWString()); });
  // An empty line is still an answer (plain Enter) but stays out of the history. historyAt_ equal
  // to history_.size() means the fresh line below the newest entry.
  connect(input_, &QLineEdit::returnPressed, this, [this] {
    QString text = input_->text();
    if (!text.isEmpty()) history_.push_back(text);
    historyAt_ = history_.size();
    input_->clear();
    Answer(text.toStdWString());
  });
}

// The label is rebuilt only for a new text.
void CommandPane::SetPrompt(const std::wstring& prompt) {
  if (prompt == shownPrompt_) return;
  shownPrompt_ = prompt;
  prompt_->setText(PromptHtml(prompt));

}

void CommandPane::SetInputEnabled(bool enabled) {
  input_->setEnabled(enabled);
  prompt_->setEnabled(enabled);
  if (enabled) input_->setFocus();
}

void CommandPane::Append(const std::wstring& text) {
  // The host prints pieces; the pane keeps whole lines.
  output_->moveCursor(QTextCursor::End);
  output_->insertPlainText(QString::fromStdWString(text));
  output_->verticalScrollBar()->setValue(output_->verticalScrollBar()->maximum());
}

void CommandPane::Answer(const std::wstring& text) {
  Append(shownPrompt_ + text + L"\n");
  answers_.push_back(text);
}

std::optional<std::wstring> CommandPane::TakeAnswer() {
  if (answers_.empty()) return std::nullopt;
  std::wstring a = answers_.front();
  answers_.pop_front();
  return a;
}

bool CommandPane::TakeCancel() { return std::exchange(cancelled_, false); }

QString CommandPane::Output() const { return output_->toPlainText(); }

// The filter sees keys before the line edit does. With two entries historyAt_ starts at 2: Up
// shows entry 1, then 0 and stays there; Down climbs back to 2, which empties the line.
bool CommandPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      input_->clear();
      cancelled_ = true;
      return true;
    }
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !history_.empty()) {
      if (key->key() == Qt::Key_Up && historyAt_ > 0) --historyAt_;
      else if (key->key() == Qt::Key_Down && historyAt_ < history_.size()) ++historyAt_;
      input_->setText(historyAt_ < history_.size() ? history_[historyAt_] : QString());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace sb::sbcad
