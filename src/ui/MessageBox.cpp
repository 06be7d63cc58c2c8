#include "ui/MessageBox.h"

#include <QApplication>

namespace fw::ui {

namespace {
MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}
QuestionHook& Question() {
  static QuestionHook hook;
  return hook;
}
}  // namespace

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

void ShowMessage(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon) {
  if (Hook()) {
    Hook()({text, caption, icon});
    return;
  }
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void SetQuestionHook(QuestionHook hook) { Question() = std::move(hook); }

bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  if (Question()) return Question()({text, caption, QMessageBox::Question});
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void Beep() { QApplication::beep(); }

}  // namespace fw::ui
