/*
 * Edits one Alligator through three tabs built with the field helpers of the parameter dialogs.
 * The constructor fills the fields from the indicator, and nothing is written back until OK. Then
 * the six numbers are read first, and only if they all parse are the lines, method and price
 * stored. The line number 0 to 2 ties together the name tables, the field arrays and the
 * indicator's own lines.
 */
#include "ui/indicators/AlligatorSheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/indicators/IndicatorParamDialogs.h"
#include "ui/widgets/TitleHeaderPage.h"
#include "ui/base/UiFonts.h"

namespace fw::ui {

namespace {

// Replacement periods in line order: jaw 13, teeth 8, lips 5. The two tables below must keep the
// same order.
constexpr int32_t kDefaultPeriods[3] = {13, 8, 5};
constexpr const char* kLineNames[3] = {"jaw", "teeth", "lips"};
constexpr const char* kLineLabels[3] = {"&Jaw", "&Teeth", "&Lips"};

QFormLayout* AddPage(QTabWidget* pages, const QString& title, const char* name) {
  auto* page = new TitleHeaderPage(QStringLiteral("Alligator"));
  page->setObjectName(QString::fromLatin1(name));
  auto* form = new QFormLayout;
  // The form has to hang in the page before rows are added, because the field helpers take the
  // parent of a new field from it. The tab widget then takes ownership of the page.
  page->Body()->addLayout(form);
  pages->addTab(page, title);
  return form;
}

QByteArray FieldName(int line, const char* what) { return QByteArray(kLineNames[line]) + what; }

}  // namespace

AlligatorSheet::AlligatorSheet(inds::Alligator& alligator, QWidget* parent) : QDialog(parent), alligator_(alligator) {
  setObjectName(QStringLiteral("alligatorSheet"));
  setWindowTitle(QStringLiteral("Alligator"));
  setFont(Tahoma(8.5));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("pages"));
  pages_->setUsesScrollButtons(false);  // all three page names stay in view
  layout->addWidget(pages_);

  QFormLayout* params = AddPage(pages_, QStringLiteral("Parameters"), "parametersPage");
  for (int line = 0; line < 3; ++line) {
    const QString label = QString::fromLatin1(kLineLabels[line]);
    periods_[line] = AddIntField(params, label + QStringLiteral(" period:"), FieldName(line, "Period").constData(),
                                 alligator.LinePeriod(line));
    // The "&" is dropped so that Alt+J reaches the period field alone and not the shift beside it.
    shifts_[line] = AddIntField(params, QString(label).remove(QLatin1Char('&')) + QStringLiteral(" shift:"),
                                FieldName(line, "Shift").constData(), alligator.LineShift(line));
  }
  QFormLayout* averages = AddPage(pages_, QStringLiteral("Moving Averages"), "averagesPage");
  method_ = AddMethodField(averages, alligator.Method());
  price_ = AddAppliedPriceField(averages, alligator.Price());
  QFormLayout* colours = AddPage(pages_, QStringLiteral("Colors"), "colorsPage");
  for (int line = 0; line < 3; ++line)
    colours_[line] = AddColourField(colours, QString::fromLatin1(kLineLabels[line]) + QStringLiteral(" color:"),
                                    FieldName(line, "Color").constData(), alligator.LineColour(line));

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &AlligatorSheet::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &AlligatorSheet::reject);
}

// Reads everything before storing anything, so a bad number in the last field leaves the Alligator
// as it was.
void AlligatorSheet::accept() {
  int32_t periods[3], shifts[3];
  for (int line = 0; line < 3; ++line) {
    // Checks period then shift, line by line, and stops at the first bad field, so the user gets
    // one message at a time.
    for (auto [field, value] : {std::pair{periods_[line], &periods[line]}, std::pair{shifts_[line], &shifts[line]}}) {
      if (ReadInt(this, field, *value)) continue;
      // The number fields are on the first page, but OK can be pressed from another one. The page
      // is turned first and the focus given again, since the field may have been hidden when
      // ReadInt focused it.
      pages_->setCurrentIndex(0);
      field->setFocus();
      return;
    }
  }
  for (int line = 0; line < 3; ++line)
    alligator_.SetLine(line, PeriodOr(periods[line], 1000, kDefaultPeriods[line]), shifts[line],
                       colours_[line]->Colour());
  // An index of -1 means the stored value was not in the list and the user chose nothing; the old
  // value then stays.
  if (method_->currentIndex() >= 0) alligator_.SetMethod(method_->currentIndex());
  if (price_->currentIndex() >= 0) alligator_.SetPrice(price_->currentIndex());
  QDialog::accept();
}

}  // namespace fw::ui
