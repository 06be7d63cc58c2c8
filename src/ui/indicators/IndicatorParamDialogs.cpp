/*
 * Builds the property dialog for an indicator and writes the entered values back when OK is
 * pressed. MakeParamDialog picks a builder by the indicator's actual type; the builder adds
 * labelled fields and gives the dialog a store function that holds pointers to them. On OK,
 * accept() runs that function, which reads and checks its typed fields before it calls a setter,
 * so a refused entry changes nothing and the dialog stays open. EditIndicatorProperties runs the
 * dialog and reports whether it was accepted. The indicator is held by reference and must outlive
 * the dialog.
 */
#include "ui/indicators/IndicatorParamDialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <cmath>

#include "inds/AcceleratorOscillator.h"
#include "inds/Adx.h"
#include "inds/Alligator.h"
#include "inds/AppliedPrice.h"
#include "inds/AwesomeOscillator.h"
#include "inds/Cci.h"
#include "inds/Fractals.h"
#include "inds/IndMain.h"
#include "inds/MaMethod.h"
#include "inds/Macd.h"
#include "inds/Momentum.h"
#include "inds/MovingAverage.h"
#include "inds/ParabolicSar.h"
#include "inds/Rsi.h"
#include "inds/Stochastic.h"
#include "ui/indicators/AlligatorSheet.h"
#include "ui/base/MessageBox.h"

namespace fw::ui {

namespace {

// The position of a text is the value stored as the Stochastic's price field, so the order
// matters.
constexpr const char* kPriceFieldTexts[] = {"Low / High", "Close / Close"};

QLabel* RowLabel(QFormLayout* form, const QString& label, QWidget* field) {
  auto* l = new QLabel(label, field->parentWidget());
  // The buddy lets the letter after '&' in the label move the focus to the field.
  l->setBuddy(field);
  form->addRow(l, field);
  // The label without its marks becomes the accessible name, which Refuse quotes: "&Period:" gives
  // the message "Period" needs a whole number.
  field->setAccessibleName(QString(label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
  return l;
}

template <class W>
W* NewField(QFormLayout* form, const char* name) {
  // The form must already be part of the dialog's layout, or parentWidget() is null and the field
  // has no parent. The IndicatorParamDialog constructor sees to that before a builder adds fields.
  auto* w = new W(form->parentWidget());
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

void Refuse(QWidget* dialog, QLineEdit* field, const QString& what) {
  ShowMessage(dialog, QStringLiteral("\"%1\" needs %2.").arg(field->accessibleName(), what), dialog->windowTitle(),
              QMessageBox::Warning);
  // Runs after the message has closed, so the user can type over the refused text straight away.
  field->setFocus();
  field->selectAll();
}

// A combo box left without a valid choice keeps the old value.
void ReadChoice(const QComboBox* box, int32_t& value) {
  // Callers fill `value` with the indicator's present setting first, so a box at -1 writes that
  // same setting back.
  if (box->currentIndex() >= 0) value = box->currentIndex();
}

using inds::Indicator;

// 143: a period and a colour; any whole number is kept (the kinds skip periods below 1).
std::unique_ptr<QDialog> SimpleDialog(Indicator& ind, QWidget* parent) {
  auto d = std::make_unique<IndicatorParamDialog>(QString::fromLatin1(ind.DisplayName()), parent);
  QLineEdit* period = AddIntField(d->Form(), QStringLiteral("&Period:"), "period", ind.Period());
  CColourPicker* colour = AddColourField(d->Form(), QStringLiteral("&Color:"), "color", ind.Colour());
  // The store function needs the dialog as parent for messages. The plain pointer stays valid when
  // the unique_ptr is moved out to the caller, and capturing it does not make the dialog own
  // itself.
  QWidget* w = d.get();
  d->SetStore([w, &ind, period, colour] {
    int32_t p;
    // A refusal returns false before the first setter, which keeps the dialog open with the
    // indicator unchanged.
    if (!ReadInt(w, period, p)) return false;
    ind.SetPeriod(p);
    ind.SetColour(colour->Colour());
    return true;
  });
  return d;
}

// 181: the up and down colours of AC and AO.
std::unique_ptr<QDialog> UpDownDialog(Indicator& ind, QWidget* parent) {
  auto d = std::make_unique<IndicatorParamDialog>(QString::fromLatin1(ind.DisplayName()), parent);
  CColourPicker* up = AddColourField(d->Form(), QStringLiteral("Color &Up:"), "colorUp", ind.Colour());
  CColourPicker* down = AddColourField(d->Form(), QStringLiteral("Color &Down:"), "colorDown", ind.Colour2());
  // Colours cannot be refused, so this store function has no failing path.
  d->SetStore([&ind, up, down] {
    ind.SetColour(up->Colour());
    ind.SetColour2(down->Colour());
    return true;
  });
  return d;
}

// 182.
std::unique_ptr<QDialog> FractalsDialog(Indicator& ind, QWidget* parent) {
  auto d = std::make_unique<IndicatorParamDialog>(QStringLiteral("Fractals"), parent);
  CColourPicker* colour = AddColourField(d->Form(), QStringLiteral("&Color:"), "color", ind.Colour());
  d->SetStore([&ind, colour] {
    ind.SetColour(colour->Colour());
    return true;
  });
  return d;
}

// 140.
std::unique_ptr<QDialog> MovingAverageDialog(inds::MovingAverage& ma, QWidget* parent) {
  auto d = std::make_unique<IndicatorParamDialog>(QStringLiteral("Moving Average"), parent);
  QComboBox* method = AddMethodField(d->Form(), ma.Method());
  QLineEdit* period = AddIntField(d->Form(), QStringLiteral("&Period:"), "period", ma.Period());
  QLineEdit* shift = AddIntField(d->Form(), QStringLiteral("&Shift:"), "shift", ma.Shift());
  QComboBox* price = AddAppliedPriceField(d->Form(), ma.Price());
  CColourPicker* colour = AddColourField(d->Form(), QStringLiteral("&Color:"), "color", ma.Colour());
  QWidget* w = d.get();
  d->SetStore([w, &ma, method, period, shift, price, colour] {
    int32_t p, s;
    // The || stops at the first refused field, so the user gets one message at a time.
    if (!ReadInt(w, period, p) || !ReadInt(w, shift, s)) return false;
    int32_t m = ma.Method(), a = ma.Price();
    ReadChoice(method, m);
    ReadChoice(price, a);
    // The period passes through PeriodOr with 1000 and 14, while the shift is stored as typed,
    // negative numbers included.
    ma.SetPeriod(PeriodOr(p, 1000, 14));
    ma.SetShift(s);
    ma.SetMethod(m);
    ma.SetPrice(a);
    ma.SetColour(colour->Colour());
    return true;
  });
  return d;
}

// 141: any whole numbers are kept; the MACD skips its calculation for periods below 1.
std::unique_ptr<QDialog> MacdDialog(inds::Macd& macd, QWidget* parent) {
  auto d = std::make_unique<IndicatorParamDialog>(QStringLiteral("Moving Average Conv/Div"), parent);
  QLineEdit* fast = AddIntField(d->Form(), QStringLiteral("&Fast EMA:"), "fastEma", macd.Fast());
  QLineEdit* slow = AddIntField(d->Form(), QStringLiteral("&Slow EMA:"), "slowEma", macd.Slow());
  QLineEdit* signal = AddIntField(d->Form(), QStringLiteral("&MACD SMA:"), "macdSma", macd.Signal());
  QComboBox* price = AddAppliedPriceField(d->Form(), macd.Price());
  CColourPicker* colour = AddColourField(d->Form(), QStringLiteral("&Color:"), "color", macd.Colour());
  QWidget* w = d.get();
  d->SetStore([w, &macd, fast, slow, signal, price, colour] {
    int32_t f, s, g;
    // All three numbers are read before SetPeriods, so a bad signal period does not leave new fast
    // and slow ones behind. Fast and slow are not compared with each other.
    if (!ReadInt(w, fast, f) || !ReadInt(w, slow, s) || !ReadInt(w, signal, g)) return false;
    int32_t a = macd.Price();
    ReadChoice(price, a);
    macd.SetPeriods(f, s, g);
    macd.SetPrice(a);
    macd.SetColour(colour->Colour());
    return true;
  });
  return d;
}

// 142.
std::unique_ptr<QDialog> AdxDialog(inds::Adx& adx, QWidget* parent) {
  auto d = std::make_unique<IndicatorParamDialog>(QStringLiteral("Average Directional Movement Index"), parent);
  QLineEdit* period = AddIntField(d->Form(), QStringLiteral("&Period:"), "period", adx.Period());
  QComboBox* price = AddAppliedPriceField(d->Form(), adx.Price());
  CColourPicker* main = AddColourField(d->Form(), QStringLiteral("AD&X Color:"), "color", adx.Colour());
  CColourPicker* plus = AddColourField(d->Form(), QStringLiteral("+D&I Color:"), "color2", adx.Colour2());
  CColourPicker* minus = AddColourField(d->Form(), QStringLiteral("-DI C&olor:"), "color3", adx.Colour3());
  QWidget* w = d.get();
  d->SetStore([w, &adx, period, price, main, plus, minus] {
    int32_t p;
    if (!ReadInt(w, period, p)) return false;
    int32_t a = adx.Price();
    ReadChoice(price, a);
    adx.SetPeriod(p);
    adx.SetPrice(a);
    adx.SetColour(main->Colour());
    adx.SetColour2(plus->Colour());
    adx.SetColour3(minus->Colour());
    return true;
  });
  return d;
}

// 144: a second period of 0 hides the second line.
std::unique_ptr<QDialog> RsiDialog(inds::Rsi& rsi, QWidget* parent) {
  auto d = std::make_unique<IndicatorParamDialog>(QStringLiteral("Relative Strength Index"), parent);
  QLineEdit* period = AddIntField(d->Form(), QStringLiteral("&Period:"), "period", rsi.Period());
  CColourPicker* colour = AddColourField(d->Form(), QStringLiteral("&Color:"), "color", rsi.Colour());
  // Without its mark this label reads "Period" like the first one, so in a refusal the focus and
  // selection show which of the two is meant.
  QLineEdit* period2 = AddIntField(d->Form(), QStringLiteral("P&eriod:"), "period2", rsi.Period2());
  CColourPicker* colour2 = AddColourField(d->Form(), QStringLiteral("C&olor:"), "color2", rsi.Colour2());
  QComboBox* price = AddAppliedPriceField(d->Form(), rsi.Price());
  QWidget* w = d.get();
  d->SetStore([w, &rsi, period, colour, period2, colour2, price] {
    int32_t p, p2;
    if (!ReadInt(w, period, p) || !ReadInt(w, period2, p2)) return false;
    int32_t a = rsi.Price();
    ReadChoice(price, a);
    rsi.SetPeriod(PeriodOr(p, 200, 14));
    // The last argument is 0 here and 14 for the main period, because 0 is a meaningful second
    // period: it turns the second line off.
    rsi.SetPeriod2(PeriodOr(p2, 200, 0));
    rsi.SetColour(colour->Colour());
    rsi.SetColour2(colour2->Colour());
    rsi.SetPrice(a);
    return true;
  });
  return d;
}

// 145.
std::unique_ptr<QDialog> StochasticDialog(inds::Stochastic& st, QWidget* parent) {
  auto d = std::make_unique<IndicatorParamDialog>(QStringLiteral("Stochastic Oscillator"), parent);
  QLineEdit* k = AddIntField(d->Form(), QStringLiteral("%&K period:"), "kPeriod", st.KPeriod());
  QLineEdit* dp = AddIntField(d->Form(), QStringLiteral("%&D period:"), "dPeriod", st.DPeriod());
  QLineEdit* slowing = AddIntField(d->Form(), QStringLiteral("&Slowing:"), "slowing", st.Slowing());
  QComboBox* method = AddMethodField(d->Form(), st.Method());
  QComboBox* field =
      AddChoiceField(d->Form(), QStringLiteral("Price &field:"), "priceField", kPriceFieldTexts, 2, st.PriceField());
  CColourPicker* colour = AddColourField(d->Form(), QStringLiteral("&Color:"), "color", st.Colour());
  QWidget* w = d.get();
  d->SetStore([w, &st, k, dp, slowing, method, field, colour] {
    int32_t kv, dv, sv;
    if (!ReadInt(w, k, kv) || !ReadInt(w, dp, dv) || !ReadInt(w, slowing, sv)) return false;
    int32_t m = st.Method(), f = st.PriceField();
    ReadChoice(method, m);
    ReadChoice(field, f);
    // Numbers below 1 are raised to 1 without a message: an entry of 0, 3 and -2 is stored as 1, 3
    // and 1.
    st.SetPeriods(std::max(kv, 1), std::max(dv, 1), std::max(sv, 1));
    st.SetMethod(m);
    st.SetPriceField(f);
    st.SetColour(colour->Colour());
    return true;
  });
  return d;
}

// 177.
std::unique_ptr<QDialog> SarDialog(inds::ParabolicSar& sar, QWidget* parent) {
  auto d = std::make_unique<IndicatorParamDialog>(QStringLiteral("Parabolic SAR"), parent);
  QLineEdit* step = AddRealField(d->Form(), QStringLiteral("&Step:"), "step", sar.Step());
  QLineEdit* maximum = AddRealField(d->Form(), QStringLiteral("&Maximum:"), "maximum", sar.Maximum());
  CColourPicker* colour = AddColourField(d->Form(), QStringLiteral("&Color:"), "color", sar.Colour());
  QWidget* w = d.get();
  d->SetStore([w, &sar, step, maximum, colour] {
    double s, m;
    if (!ReadReal(w, step, s) || !ReadReal(w, maximum, m)) return false;
    // The step is settled first because the maximum is compared with the result. A step of -1 with
    // a maximum of 0.01 becomes 0.02, and as 0.01 is below that, the maximum becomes 0.2. A step
    // of 0 is kept.
    if (s < 0) s = 0.02;
    if (m < s) m = 0.2;
    sar.SetStep(s);
    sar.SetMaximum(m);
    sar.SetColour(colour->Colour());
    return true;
  });
  return d;
}

// 178 and 179: CCI and Momentum, which both keep an applied price.
template <class Kind>
std::unique_ptr<QDialog> PeriodPriceDialog(Kind& ind, QWidget* parent) {
  // A template because the price is read and set through the concrete kind, whereas SimpleDialog
  // manages with what Indicator itself offers.
  auto d = std::make_unique<IndicatorParamDialog>(QString::fromLatin1(ind.DisplayName()), parent);
  QLineEdit* period = AddIntField(d->Form(), QStringLiteral("&Period:"), "period", ind.Period());
  CColourPicker* colour = AddColourField(d->Form(), QStringLiteral("&Color:"), "color", ind.Colour());
  QComboBox* price = AddAppliedPriceField(d->Form(), ind.Price());
  QWidget* w = d.get();
  d->SetStore([w, &ind, period, colour, price] {
    int32_t p;
    if (!ReadInt(w, period, p)) return false;
    int32_t a = ind.Price();
    ReadChoice(price, a);
    ind.SetPeriod(PeriodOr(p, 1000, 14));
    ind.SetColour(colour->Colour());
    ind.SetPrice(a);
    return true;
  });
  return d;
}

}  // namespace

QLineEdit* AddIntField(QFormLayout* form, const QString& label, const char* name, int32_t value) {
  auto* e = NewField<QLineEdit>(form, name);
  e->setText(QString::asprintf("%d", value));
  RowLabel(form, label, e);
  return e;
}

QLineEdit* AddRealField(QFormLayout* form, const QString& label, const char* name, double value) {
  auto* e = NewField<QLineEdit>(form, name);
  // OK stores what the field shows, so four decimals are what is kept: 0.02 appears as 0.0200, and
  // 0.123456 would come back as 0.1235. The decimal sign is a point in every locale, as ReadReal
  // expects.
  e->setText(QString::asprintf("%.4lf", value));
  RowLabel(form, label, e);
  return e;
}

QComboBox* AddChoiceField(QFormLayout* form, const QString& label, const char* name, const char* const* texts,
                          int count, int32_t value) {
  auto* box = NewField<QComboBox>(form, name);
  // The row number is the stored value, so `texts` must follow the indicator's numbering. It
  // arrives as a bare pointer, so `count` must not exceed its length.
  for (int i = 0; i < count; ++i) box->addItem(QString::fromLatin1(texts[i]));
  // A value outside the list selects no row. With two texts, a stored 5 shows an empty box, and
  // ReadChoice then leaves the 5 in place unless the user picks a row.
  box->setCurrentIndex(value >= 0 && value < count ? value : -1);
  RowLabel(form, label, box);
  return box;
}

QComboBox* AddAppliedPriceField(QFormLayout* form, int32_t value) {
  return AddChoiceField(form, QStringLiteral("&Apply to:"), "applyTo", inds::kAppliedPriceTexts,
                        inds::kAppliedPriceCount, value);
}

QComboBox* AddMethodField(QFormLayout* form, int32_t value) {
  return AddChoiceField(form, QStringLiteral("&Method:"), "method", inds::kMaMethodTexts, inds::kMaMethodCount, value);
}

CColourPicker* AddColourField(QFormLayout* form, const QString& label, const char* name, uint32_t value) {
  auto* picker = NewField<CColourPicker>(form, name);
  picker->SetColour(value);
  RowLabel(form, label, picker);
  return picker;
}

bool ReadInt(QWidget* dialog, QLineEdit* field, int32_t& out) {
  bool ok = false;
  // Spaces around the number are allowed. Empty text, "12.5" and numbers too large for an int,
  // such as 3000000000, clear `ok` and are refused; `out` is then left unwritten.
  const int value = field->text().trimmed().toInt(&ok, 10);
  if (!ok) {
    Refuse(dialog, field, QStringLiteral("a whole number"));
    return false;
  }
  out = value;
  return true;
}

bool ReadReal(QWidget* dialog, QLineEdit* field, double& out) {
  bool ok = false;
  const double value = field->text().trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) {
    Refuse(dialog, field, QStringLiteral("a number"));
    return false;
  }
  out = value;
  return true;
}

IndicatorParamDialog::IndicatorParamDialog(const QString& title, QWidget* parent)
    : FullScreenDialog(title, kDialogFullScreen, parent) {
  setObjectName(QStringLiteral("indicatorParamDialog"));
  form_ = new QFormLayout;
  // Attached while still empty, so that fields added later find their parent widget through the
  // form. The stretch after it keeps the buttons at the bottom.
  Body()->addLayout(form_);
  Body()->addStretch();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
  Body()->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &IndicatorParamDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &IndicatorParamDialog::reject);
}

void IndicatorParamDialog::accept() {
  // A dialog without a store function simply closes. Cancel goes to reject() and does not come
  // through here, so it leaves the indicator as it was.
  if (store_ && !store_()) return;
  QDialog::accept();
}

// Tests the actual type, as each builder needs the setters of its own kind. A new kind with more
// than a period and one colour needs a branch here, or it gets SimpleDialog at the end.
std::unique_ptr<QDialog> MakeParamDialog(inds::Indicator& ind, QWidget* parent) {
  // This kind has no dialog; EditIndicatorProperties reports the null as false, the same answer as
  // for Cancel.
  if (dynamic_cast<inds::IndMain*>(&ind)) return nullptr;
  if (auto* k = dynamic_cast<inds::MovingAverage*>(&ind)) return MovingAverageDialog(*k, parent);
  if (auto* k = dynamic_cast<inds::Macd*>(&ind)) return MacdDialog(*k, parent);
  if (auto* k = dynamic_cast<inds::Adx*>(&ind)) return AdxDialog(*k, parent);
  if (auto* k = dynamic_cast<inds::Rsi*>(&ind)) return RsiDialog(*k, parent);
  if (auto* k = dynamic_cast<inds::Stochastic*>(&ind)) return StochasticDialog(*k, parent);
  if (auto* k = dynamic_cast<inds::ParabolicSar*>(&ind)) return SarDialog(*k, parent);
  if (auto* k = dynamic_cast<inds::Cci*>(&ind)) return PeriodPriceDialog(*k, parent);
  if (auto* k = dynamic_cast<inds::Momentum*>(&ind)) return PeriodPriceDialog(*k, parent);
  if (auto* k = dynamic_cast<inds::Alligator*>(&ind)) return std::make_unique<AlligatorSheet>(*k, parent);
  if (dynamic_cast<inds::Fractals*>(&ind)) return FractalsDialog(ind, parent);
  // These two kinds share a dialog because all it edits is the pair of colours reached through
  // Indicator.
  if (dynamic_cast<inds::AcceleratorOscillator*>(&ind) || dynamic_cast<inds::AwesomeOscillator*>(&ind))
    return UpDownDialog(ind, parent);
  return SimpleDialog(ind, parent);
}

bool EditIndicatorProperties(inds::Indicator& indicator, QWidget* parent) {
  std::unique_ptr<QDialog> d = MakeParamDialog(indicator, parent);
  if (!d) return false;
  // The parent may go while the dialog runs, and takes its child dialog with it.
  QPointer<QDialog> alive = d.get();
  // exec() runs its own event loop, so other windows can be closed and destroyed before it
  // returns.
  const int result = d->exec();
  // The QPointer has turned null because the dialog is already destroyed. The unique_ptr must let
  // go of its pointer, or it would delete the dialog a second time on return.
  if (!alive) {
    (void)d.release();
    return false;
  }
  return result == QDialog::Accepted;
}

}  // namespace fw::ui
