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
// A short confirmation that the user need not answer: an information box that does not block
// `owner` and goes when dismissed. Tests see it through the message hook.
void ShowNote(QWidget* owner, const QString& text, const QString& caption);

// A question with Yes and No, No the default; true for Yes. Tests answer at once: a question hook
// answers itself; otherwise the message hook records it (icon Question) and the answer is what
// SetHookAnswer last set (No after each SetMessageHook).
bool AskYesNo(QWidget* parent, const QString& text, const QString& caption);
using QuestionHook = std::function<bool(const MessageRecord&)>;
void SetQuestionHook(QuestionHook hook);
void SetHookAnswer(bool yes);

}  // namespace fw::ui
