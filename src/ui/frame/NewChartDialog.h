// File → New Chart: the symbol (those Market Watch shows) and the period of a new chart.
// UI thread only.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <string>

#include "market/SecuritiesDatabase.h"

namespace fw::ui {

class NewChartDialog : public QDialog {
  Q_OBJECT
 public:
  // Starts at `symbol` when Market Watch shows it, and at H1.
  NewChartDialog(market::SecuritiesDatabase& securities, const std::string& symbol, QWidget* parent);

  std::string Symbol() const;
  int32_t Period() const;

 private:
  QComboBox* symbols_;
  QComboBox* periods_;
};

}  // namespace fw::ui
