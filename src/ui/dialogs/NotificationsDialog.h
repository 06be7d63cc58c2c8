// Which desktop notifications the user wants: one check box per kind; OK keeps them in the
// notifier's file. UI thread only.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <map>

#include "ui/base/Notifier.h"

namespace fw::ui {

class NotificationsDialog : public QDialog {
  Q_OBJECT
 public:
  NotificationsDialog(Notifier& notifier, QWidget* parent);

  void accept() override;

 private:
  Notifier& notifier_;
  std::map<core::NoticeKind, QCheckBox*> boxes_;
};

}  // namespace fw::ui
