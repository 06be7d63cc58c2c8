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
// A question with Yes and No, No the default; true for Yes. Under the test hook it is recorded
// (icon Question) and answered with what SetHookAnswer last set (No after each SetMessageHook).
bool AskYesNo(QWidget* parent, const QString& text, const QString& caption);
void SetHookAnswer(bool yes);
void Beep();

}  // namespace fw::ui
