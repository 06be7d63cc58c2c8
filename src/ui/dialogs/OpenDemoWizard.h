// "Demo Account": choose a brokerage's server, fill in personal details, and ask that server for
// a demo account over a connection of its own (worker thread). On success the new account
// becomes the stored one. UI thread only.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <array>

#include "link/Registration.h"
#include "session/RegistrationWorker.h"
#include "core/SoundTable.h"
#include "ui/widgets/FullScreenDialog.h"
#include "ui/widgets/HintEdit.h"

namespace fw::ui {

// The brokerage list: "company;host:port" lines, the local demo server first.
QString BrokerageList();

class OpenDemoWizard : public FullScreenDialog {
  Q_OBJECT
 public:
  // Its result sounds play through `sounds`.
  OpenDemoWizard(core::SharedServerSettings& settings, const core::SoundTable& sounds, QWidget* parent);

  int Page() const { return page_; }
  bool Page1Valid() const { return page1Valid_; }
  bool Page2Valid() const;
  void OnNext();
  void OnBack();
  void OnRegister();
  void reject() override;
  bool WorkerRunning() const { return worker_.Running(); }
  const link::RegistrationRecord& Record() const { return record_; }

 private:
  void BuildPage1();
  void BuildPage2();
  void UpdateButtons();
  void TransferPage1();
  void TransferPage2();
  void OnFinished(link::Result result);

  QStackedWidget* pages_;
  QListWidget* companies_;
  QComboBox* servers_;
  std::array<HintEdit*, 8> fields_{};
  QComboBox* deposit_;
  QComboBox* leverage_;
  QCheckBox* news_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* cancel_;
  int page_ = 0;
  bool page1Valid_ = false;
  link::RegistrationRecord record_;
  core::SharedServerSettings& settings_;
  const core::SoundTable& sounds_;
  session::RegistrationWorker worker_;  // last member: destroyed (and joined) first
};

}  // namespace fw::ui
