// Message boxes and beeps of the windows. Tests replace the box with a hook that records the
// text and answers at once, so no modal loop runs. UI thread only.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace fw::ui {

struct MessageRecord {
  QString text;
  QString caption;
  QMessageBox::Icon icon;
};

using MessageHook = std::function<void(const MessageRecord&)>;
void SetMessageHook(MessageHook hook);

void ShowMessage(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon);
void Beep();

// Yes/No questions with No as the default button; true for Yes. Tests answer them through their
// own hook, which returns the answer at once.
using QuestionHook = std::function<bool(const MessageRecord&)>;
void SetQuestionHook(QuestionHook hook);
bool AskYesNo(QWidget* parent, const QString& text, const QString& caption);

}  // namespace fw::ui
