/*
 * Shows a stored mail or a news item in a read-only subject line above a read-only body. The mail
 * is read from the store within the constructor, so it is complete when the dialog appears. The
 * news body starts as a placeholder, and OnText replaces it when the worker reports. Both kinds of
 * body pass through BodyText.
 */
#include "ui/dialogs/MailNewsDialogs.h"

#include "core/ServerSettings.h"
#include "ui/base/QueuedCall.h"
#include "ui/base/UiText.h"

namespace fw::ui {

namespace {

QLineEdit* SubjectField(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QStringLiteral("subject"));
  e->setReadOnly(true);
  e->setFrame(false);
  return e;
}

QPlainTextEdit* BodyField(QWidget* parent) {
  auto* e = new QPlainTextEdit(parent);
  e->setObjectName(QStringLiteral("body"));
  e->setReadOnly(true);
  e->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return e;
}

}  // namespace

// Without a NUL, find gives npos and substr keeps the whole string. The "\r\n" pairs go first:
// otherwise "a\r\nb" would turn into two line breaks.
QString BodyText(const std::string& bytes) {
  QString text = FromAnsi(bytes.substr(0, bytes.find('\0')));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

MailDialog::MailDialog(alerts::MailStore& store, int32_t time, int32_t mailId, QWidget* parent)
    : FullScreenDialog(QStringLiteral("Mail"), kDialogDone | kDialogFullScreen, parent) {
  setObjectName(QStringLiteral("mailDialog"));
  auto* subject = SubjectField(this);
  auto* body = BodyField(this);
  PaintOnDialogBackground(subject);
  PaintOnDialogBackground(body);
  Body()->addWidget(subject);
  Body()->addWidget(body, 1);
  const std::optional<alerts::Mail> mail = store.ReadMail(time, mailId);
  // A mail the store cannot deliver leaves both fields empty and the title at "Mail".
  if (!mail) return;
  TitleControl()->setText(QStringLiteral("Mail: ") + FromAnsi(mail->header.sender));
  subject->setText(FromAnsi(mail->header.subject));
  body->setPlainText(BodyText(mail->body));
  // Skipped for a mail already read, which spares the store a needless change.
  if (mail->header.read == 0) store.MarkRead(time, mailId);
}

NewsDialog::NewsDialog(const core::NewsRecord& record, core::SharedServerSettings& settings, QWidget* parent)
    : FullScreenDialog(QStringLiteral("News: ") + FromAnsi(record.TimeText()), kDialogDone | kDialogFullScreen, parent),
      body_(BodyField(this)),
      worker_(settings, QueuedCall<const session::NewsText&>(this, [this](const session::NewsText& t) { OnText(t); })) {
  setObjectName(QStringLiteral("newsDialog"));
  auto* subject = SubjectField(this);
  subject->setText(FromAnsi(record.Subject()));
  body_->setPlainText(QStringLiteral("Loading..."));
  Body()->addWidget(subject);
  Body()->addWidget(body_, 1);
  // Started last, when the placeholder is in place and the body field exists for OnText to fill.
  worker_.Begin(record.NewsId());
}

// The worker is stopped while the dialog is still whole, before members and child widgets go away.
NewsDialog::~NewsDialog() { worker_.Stop(); }

void NewsDialog::OnText(const session::NewsText& text) {
  switch (text.status) {
    case session::NewsText::Loaded: body_->setPlainText(BodyText(text.text)); break;
    case session::NewsText::NoData: body_->setPlainText(QStringLiteral("No data")); break;
    // Left at "Loading..." the field would promise a text that is not coming.
    default: body_->setPlainText(QStringLiteral("The news text could not be loaded.")); break;
  }
}

}  // namespace fw::ui
