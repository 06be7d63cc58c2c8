// "Options": where and as whom to log in. Edits the stored server settings only; the caller
// reconnects and saves after OK. UI thread only.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "core/AccountsList.h"
#include "core/ServerSettings.h"
#include "ui/widgets/FullScreenDialog.h"

namespace fw::ui {

// "host:port" (port 1950 without a colon); the host is cut to 62 characters.
void ParseServerText(const QString& text, std::string& host, int32_t& port);

class OptionsDialog : public FullScreenDialog {
  Q_OBJECT
 public:
  OptionsDialog(core::AccountsList& accounts, core::SharedServerSettings& settings, QWidget* parent);

  void accept() override;
  // The login list's choice, as when the drop-down closes.
  void OnLoginChosen();

 private:
  core::AccountsList& accounts_;
  core::SharedServerSettings& settings_;
  QComboBox* server_;
  QComboBox* login_;
  QLineEdit* password_;
  QCheckBox* keep_;
};

}  // namespace fw::ui
