/*
 * Offers one check box per notification kind, set from the notifier's current choices. The
 * constructor records each box under its kind in boxes_, and accept walks that map to turn the
 * boxes back into choices. Cancel closes the dialog without touching the notifier.
 */
#include "ui/dialogs/NotificationsDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/base/MessageBox.h"

namespace fw::ui {

NotificationsDialog::NotificationsDialog(Notifier& notifier, QWidget* parent) : QDialog(parent), notifier_(notifier) {
  setObjectName(QStringLiteral("notificationsDialog"));
  setWindowTitle(QStringLiteral("Notifications"));
  auto* column = new QVBoxLayout(this);
  const core::NoticeChoices choices = notifier_.Choices();
  // A new kind needs just one more row here: the loop below builds its box and accept picks it up
  // from the map.
  const struct {
    core::NoticeKind kind;
    const char* name;
    const char* text;
  } kBoxes[] = {
      {core::NoticeAlert, "alert", "Fired alerts"},
      {core::NoticeNewMail, "mail", "New mail"},
      {core::NoticeDisconnect, "disconnect", "Disconnected for more than 10 seconds"},
      {core::NoticeLoginRefused, "login", "Login refused"},
  };
  for (const auto& b : kBoxes) {
    auto* box = new QCheckBox(QString::fromLatin1(b.text), this);
    box->setObjectName(QString::fromLatin1(b.name));
    box->setChecked(choices.On(b.kind));
    column->addWidget(box);
    boxes_[b.kind] = box;
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  // accept is virtual, so this connection still reaches the override below.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
}

void NotificationsDialog::accept() {
  // Starts from the current choices, so a kind without a box keeps its setting.
  core::NoticeChoices choices = notifier_.Choices();
  for (const auto& [kind, box] : boxes_) choices.Set(kind, box->isChecked());
  if (!notifier_.SetChoices(choices)) {
    ShowMessage(this, QStringLiteral("Unable to save the notification settings."), QStringLiteral("Notifications"),
                QMessageBox::Critical);
    // The dialog stays open with the boxes as set, so the user can retry or cancel.
    return;
  }
  QDialog::accept();
}

}  // namespace fw::ui
