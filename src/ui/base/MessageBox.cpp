/*
 * Shows messages, notes and yes/no questions as Qt boxes, or hands them to a hook when one is set.
 * The hooks and the preset answer are process-wide statics, so a hook stays in force until it is
 * replaced or set to an empty function.
 */
#include "ui/base/MessageBox.h"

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

QuestionHook& Question() {
  static QuestionHook hook;
  return hook;
}
}  // namespace

void SetMessageHook(MessageHook hook) {
  Hook() = std::move(hook);
  HookAnswer() = false;
}

void SetHookAnswer(bool yes) { HookAnswer() = yes; }

void ShowMessage(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon) {
  if (Hook()) {
    Hook()({text, caption, icon});
    return;
  }
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  box.exec();
}

void ShowNote(QWidget* owner, const QString& text, const QString& caption) {
  if (Hook()) {
    Hook()({text, caption, QMessageBox::Information});
    return;
  }
  // Allocated on the heap because show returns at once; WA_DeleteOnClose frees the box when it is
  // closed.
  auto* box = new QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void SetQuestionHook(QuestionHook hook) { Question() = std::move(hook); }

bool AskYesNo(QWidget* parent, const QString& text, const QString& caption) {
  const MessageRecord question{text, caption, QMessageBox::Question};
  // The question hook wins over the message hook, which then does not see the question.
  if (Question()) return Question()(question);
  if (Hook()) {
    Hook()(question);
    return HookAnswer();
  }
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void Beep() { QApplication::beep(); }

}  // namespace fw::ui
