#pragma once
// The command line as a pane: what the host printed, its prompt with the
// keyword options as links (a click answers with the keyword), and the
// input line with its history (Up and Down). Enter answers, Escape
// cancels.
#include <QWidget>
#include <deque>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace sb::sbcad {

class CommandPane : public QWidget {
 public:
  explicit CommandPane(QWidget* parent = nullptr);

  void SetPrompt(const std::wstring& prompt);
  void Append(const std::wstring& text);
  // The answer the person gave since, once: a line, or nullopt; a cancel
  // is told apart.
  std::optional<std::wstring> TakeAnswer();
  bool TakeCancel();
  // An answer as if typed (a keyword clicked, a menu's command).
  void Answer(const std::wstring& text);
  QString Output() const;
  QString Prompt() const { return QString::fromStdWString(shownPrompt_); }
  // Off while a command runs without asking: nothing typed or clicked then.
  void SetInputEnabled(bool enabled);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPlainTextEdit* output_;
  QLabel* prompt_;
  QLineEdit* input_;
  std::deque<std::wstring> answers_;
  bool cancelled_ = false;
  std::vector<QString> history_;
  size_t historyAt_ = 0;
  std::wstring shownPrompt_;
};

}  // namespace sb::sbcad
