/*
 * Each call either shows a modal box or, while a hook is set, hands the hook a record and returns
 * at once. The hook and its prepared answer are function-local statics shared by all callers,
 * without a lock.
 */
#include "ui/MessageBox.h"

#include <QApplication>

namespace fw::ui {

namespace {
MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}

bool& HookAnswer() {
  static bool yes = false;
  return yes;
}
}  // namespace

void SetMessageHook(MessageHook hook) {
  Hook() = std::move(hook);
  // The answer falls back to No here, so SetHookAnswer must come after SetMessageHook.
  HookAnswer() = false;
}

void SetHookAnswer(bool yes) { HookAnswer() = yes; }

bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  if (Hook()) {
    Hook()({text, caption, QMessageBox::Question});
    // Read after the hook has returned, so the hook may itself set the answer to the question it
    // was given.
    return HookAnswer();
  }
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void ShowMessage(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon) {
  if (Hook()) {
    Hook()({text, caption, icon});
    return;
  }
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void Beep() { QApplication::beep(); }

}  // namespace fw::ui
