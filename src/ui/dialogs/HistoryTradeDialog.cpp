/*
 * Shows one trade record as a column of read-only labels. The constructor does all the work: it
 * builds a labelled row for each entry of kFields, then fills the rows that apply to the record's
 * type and leaves the others blank. The row labelled "Swap:" doubles as the comment row for
 * records without a swap.
 */
#include "ui/dialogs/HistoryTradeDialog.h"

#include <QFormLayout>
#include <algorithm>
#include <array>

#include "core/TimeStamp.h"
#include "core/TradeTypes.h"
#include "ui/base/UiText.h"

namespace fw::ui {

namespace {

// These values index both kFields and the label array in the constructor, so the order here, the
// order of kFields and the order on screen must stay the same. kFieldCount stays last because it
// sizes both arrays.
enum Field {
  kTicket,
  kOpenTime,
  kType,
  kLots,
  kSymbol,
  kOpenPrice,
  kStopLoss,
  kTakeProfit,
  kCloseTime,
  kClosePrice,
  kCommission,
  kSwap,
  kProfit,
  kFieldCount
};

struct FieldSpec {
  const char* label;
  const char* name;
};
constexpr std::array<FieldSpec, kFieldCount> kFields = {{
    {"Ticket:", "ticket"},
    {"Open Time:", "openTime"},
    {"Type:", "type"},
    {"Lots:", "lots"},
    {"Symbol:", "symbol"},
    {"Open Price:", "openPrice"},
    {"Stop Loss:", "stopLoss"},
    {"Take Profit:", "takeProfit"},
    {"Close Time:", "closeTime"},
    {"Close Price:", "closePrice"},
    {"Commission:", "commission"},
    {"Swap:", "swap"},
    {"Profit:", "profit"},
}};

QString Fixed2(double value) { return QString::asprintf("%.2lf", value); }

// The record's digits come from the server: bounded before they size a text.
QString Price(double value, int digits) { return QString::number(value, 'f', std::clamp(digits, 0, 8)); }

// Both time rows go through this one conversion, so they share a format.
QString Stamp(int32_t stamp) { return QString::fromStdString(core::StampText(stamp)); }

}  // namespace

HistoryTradeDialog::HistoryTradeDialog(const core::TradeRecord& record, QWidget* parent)
    : FullScreenDialog(QStringLiteral("History Trade"), kDialogDone | kDialogFullScreen, parent), record_(record) {
  setObjectName(QStringLiteral("historyTradeDialog"));
  auto* form = new QFormLayout;
  Body()->addLayout(form);
  std::array<QLabel*, kFieldCount> v{};
  for (size_t i = 0; i < kFields.size(); ++i) {
    v[i] = new QLabel(this);
    v[i]->setObjectName(QString::fromLatin1(kFields[i].name));
    v[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QString::fromLatin1(kFields[i].label), v[i]);
  }
  // The form made this label itself from the row's text, so it has to be looked up before its
  // caption can change.
  auto* swapLabel = qobject_cast<QLabel*>(form->labelForField(v[kSwap]));
  swapLabel->setObjectName(QStringLiteral("swapLabel"));

  const auto kind = core::TradeType(record_.Type());
  v[kTicket]->setText(QString::number(record_.Ticket()));
  v[kOpenTime]->setText(Stamp(record_.OpenTime()));
  v[kType]->setText(QString::fromLatin1(core::TradeTypeName(kind, true)));
  // Relies on SellStop being the last order type in the enum: a larger value has no prices or
  // lots, so only the comment is added.
  if (kind > core::TradeType::SellStop) {  // balance, credit and any later kind
    swapLabel->setText(QStringLiteral("Comment:"));
    v[kSwap]->setText(FromAnsi(record_.Comment()));
  } else if (core::IsOrder(kind)) {
    const int digits = record_.Digits();
    // Volume counts hundredths of a lot: 150 is shown as "1.50".
    v[kLots]->setText(Fixed2(record_.Volume() / 100.0));
    v[kSymbol]->setText(FromAnsi(record_.Symbol()).toUpper());
    v[kOpenPrice]->setText(Price(record_.OpenPrice(), digits));
    v[kStopLoss]->setText(Price(record_.StopLoss(), digits));
    v[kTakeProfit]->setText(Price(record_.TakeProfit(), digits));
    v[kCloseTime]->setText(Stamp(record_.CloseTime()));
    v[kClosePrice]->setText(Price(record_.ClosePrice(), digits));
    v[kCommission]->setText(Fixed2(record_.Commission()));
    if (core::IsMarket(kind)) {
      v[kSwap]->setText(Fixed2(record_.Swap()));
    } else {
      // A cancelled pending order has no swap; its comment says why it ended.
      swapLabel->setText(QStringLiteral("Comment:"));
      v[kSwap]->setText(FromAnsi(record_.Comment()));
    }
  }
  // Filled for every type, since a balance or credit record carries its amount here too.
  const double amount = record_.Profit();
  v[kProfit]->setText(Fixed2(amount));
  // A gain is blue and a loss red, so -12.5 reads "-12.50" in red; zero keeps the normal text
  // colour.
  if (amount != 0) {
    QPalette pal = v[kProfit]->palette();
    pal.setColor(QPalette::WindowText, amount > 0 ? QColor(0, 0, 255) : QColor(255, 0, 0));
    v[kProfit]->setPalette(pal);
  }

  Body()->addStretch();
}

}  // namespace fw::ui
