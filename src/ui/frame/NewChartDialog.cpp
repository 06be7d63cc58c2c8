/*
 * Offers the symbols of the securities database and eight fixed periods in two lists, and hands
 * back the data attached to the chosen rows instead of their texts.
 */
#include "ui/frame/NewChartDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>

#include "inds/ChartProfile.h"
#include "ui/base/UiText.h"

namespace fw::ui {

namespace {
// Runs parallel to inds::kChartPeriods: the name at an index labels the period at that same index.
constexpr const char* kPeriodNames[8] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1"};
}

NewChartDialog::NewChartDialog(market::SecuritiesDatabase& securities, const std::string& symbol, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("newChartDialog"));
  setWindowTitle(QStringLiteral("New Chart"));
  auto* form = new QFormLayout(this);
  symbols_ = new QComboBox(this);
  symbols_->setObjectName(QStringLiteral("newChartSymbol"));
  market::MarketWatchEntry e;
  for (int i = 0; securities.EntryAt(i, e); ++i) {
    // The text is converted for display, so the symbol's own bytes go along as item data for
    // Symbol() to return unchanged.
    symbols_->addItem(FromAnsi(e.Symbol()), QByteArray::fromStdString(e.Symbol()));
    // Each pass adds one row, so `i` is also the row number; without a match the first row stays
    // chosen.
    if (e.Symbol() == symbol) symbols_->setCurrentIndex(i);
  }
  form->addRow(QStringLiteral("Symbol:"), symbols_);
  periods_ = new QComboBox(this);
  periods_->setObjectName(QStringLiteral("newChartPeriod"));
  for (int i = 0; i < 8; ++i) periods_->addItem(QString::fromLatin1(kPeriodNames[i]), inds::kChartPeriods[i]);
  periods_->setCurrentIndex(4);
  form->addRow(QStringLiteral("Period:"), periods_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("newChartButtons"));
  // With no symbols there is no current row for Symbol() to read, so OK stays disabled.
  buttons->button(QDialogButtonBox::Ok)->setEnabled(symbols_->count() > 0);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

std::string NewChartDialog::Symbol() const { return symbols_->currentData().toByteArray().toStdString(); }

int32_t NewChartDialog::Period() const { return periods_->currentData().toInt(); }

}  // namespace fw::ui
