// "Change Password": logs in with the old password over a connection of its own and sends the
// new one, on a worker thread so that the dialog stays responsive. UI thread only.
#pragma once

#include <QLineEdit>
#include <QPushButton>

#include "session/PasswordWorker.h"
#include "core/SoundTable.h"
#include "ui/widgets/FullScreenDialog.h"

namespace fw::ui {

class ChangePasswordDialog : public FullScreenDialog {
  Q_OBJECT
 public:
  // Its result sounds play through `sounds`.
  ChangePasswordDialog(core::SharedServerSettings& settings, const core::SoundTable& sounds, QWidget* parent);

  void accept() override;
  QPushButton* OkButton() const { return ok_; }
  bool WorkerRunning() const { return worker_.Running(); }

 private:
  void UpdateOk();
  void OnFinished(link::Result result);

  QLineEdit* old_;
  QLineEdit* new_;
  QLineEdit* repeat_;
  QPushButton* ok_;
  std::string request_;  // the new password of the attempt
  core::SharedServerSettings& settings_;
  const core::SoundTable& sounds_;
  session::PasswordWorker worker_;  // last member: destroyed (and joined) first
};

}  // namespace fw::ui
