// The indicator parameter dialogs and the Alligator's sheet driven by keys: the texts they open
// with, what OK stores (with each kind's replacement values), the refusal of text that is not a
// number, and EditIndicatorProperties telling a confirmation from a cancel.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "UiTestSupport.h"
#include "core/Bar.h"
#include "inds/Adx.h"
#include "inds/Alligator.h"
#include "inds/IndMain.h"
#include "inds/IndicatorFactory.h"
#include "inds/Macd.h"
#include "inds/MovingAverage.h"
#include "inds/ParabolicSar.h"
#include "inds/Rsi.h"
#include "inds/Stochastic.h"
#include "ui/indicators/AlligatorSheet.h"
#include "ui/indicators/IndicatorParamDialogs.h"
#include "ui/widgets/TitleHeaderPage.h"

using namespace fw;
using Fields = QMap<QString, QString>;

namespace {

// Opens each indicator kind's parameter dialog and works it by keys and clicks as a user would.
// Make gets an indicator from the factory, which initTestCase must have filled, Show puts up its
// dialog without blocking, Type fills fields by object name, and Settings reads back what the
// indicator holds. Numbers outside a kind's range are replaced without a message, while text that
// is no number is refused and leaves the dialog open; two pairs of data-driven tests keep these
// apart. The Alligator's three-page sheet and the modal call EditIndicatorProperties have tests of
// their own.
std::unique_ptr<inds::Indicator> Make(const QString& name) {
  return inds::IndicatorFactory::Instance().CreateIndicator(name.toStdString());
}

// Replaces the text of field `name` the way a user does: select all, type.
void Type(QWidget* dialog, const QString& name, const QString& text) {
  auto* e = dialog->findChild<QLineEdit*>(name);
  QVERIFY2(e, qPrintable(name));
  // The focus stays here afterwards, and the tests count on it: they send Return to the dialog's
  // focus widget, which is the field typed last.
  e->setFocus();
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  // keyClicks with an empty string sends no key and would leave the selected text in place, so it
  // is deleted.
  if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
  else QTest::keyClicks(e, text);
}

// Every line edit and combo box of the dialog by object name.
Fields Texts(QWidget* dialog) {
  // The result is compared as a whole, so a field added to a dialog or missing from it fails the
  // test as well as a wrong text. Unnamed edits and those named qt_ are Qt's own inner editors,
  // not parameters. The search goes through all descendants and so reaches every page of the
  // sheet.
  Fields f;
  for (auto* e : dialog->findChildren<QLineEdit*>())
    if (!e->objectName().isEmpty() && !e->objectName().startsWith(QLatin1String("qt_"))) f[e->objectName()] = e->text();
  for (auto* c : dialog->findChildren<QComboBox*>()) f[c->objectName()] = c->currentText();
  return f;
}

// The kind's settings as text, to compare what OK stored.
QString Settings(const inds::Indicator& ind) {
  // Save writes name=value lines, such as period=14, which the tests split at line ends.
  std::string out;
  ind.Save(out);
  return QString::fromStdString(out);
}

// Returns null for a kind without a dialog and for a window that does not appear, so callers check
// it before use. OK writes into `ind`, which therefore has to outlive the dialog; the tests
// declare it first.
std::unique_ptr<QDialog> Show(inds::Indicator& ind) {
  std::unique_ptr<QDialog> d = ui::MakeParamDialog(ind, nullptr);
  if (!d) return d;
  d->show();
  if (!QTest::qWaitForWindowExposed(d.get())) return nullptr;
  return d;
}

}  // namespace

// Each data row works on a new indicator, so values stored by one row cannot reach another.
class IndicatorParamDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Make looks kinds up by name, so the factory is filled once before the first test.
  void initTestCase() { inds::IndicatorFactory::Instance().Fill(); }

  // Thirteen kinds; the fourteenth, the Alligator, opens a sheet with pages and is checked in
  // alligatorSheet. The kind is the name the factory knows and may differ from the title, as with
  // "MACD" and "Moving Average Conv/Div".
  void opensWithTheKindsValues_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Fields>("fields");
    QTest::newRow("MA") << "Moving Average"
                        << "Moving Average"
                        << Fields{{"method", "Simple"}, {"period", "21"}, {"shift", "0"}, {"applyTo", "Close"}};
    QTest::newRow("MACD") << "MACD"
                          << "Moving Average Conv/Div"
                          << Fields{{"fastEma", "12"}, {"slowEma", "26"}, {"macdSma", "9"}, {"applyTo", "Close"}};
    QTest::newRow("ADX") << "ADX"
                         << "Average Directional Movement Index" << Fields{{"period", "14"}, {"applyTo", "Close"}};
    QTest::newRow("ATR") << "ATR"
                         << "Average True Range" << Fields{{"period", "14"}};
    QTest::newRow("Williams") << "Williams %R"
                              << "Williams %R" << Fields{{"period", "14"}};
    QTest::newRow("RSI") << "RSI"
                         << "Relative Strength Index"
                         << Fields{{"period", "14"}, {"period2", "0"}, {"applyTo", "Close"}};
    QTest::newRow("Stochastic") << "Stochastic Oscillator"
                                << "Stochastic Oscillator"
                                << Fields{{"kPeriod", "5"},
                                          {"dPeriod", "3"},
                                          {"slowing", "3"},
                                          {"method", "Simple"},
                                          {"priceField", "Low / High"}};
    QTest::newRow("SAR") << "Parabolic SAR"
                         << "Parabolic SAR" << Fields{{"step", "0.0200"}, {"maximum", "0.2000"}};
    QTest::newRow("CCI") << "CCI"
                         << "Commodity Channel Index" << Fields{{"period", "14"}, {"applyTo", "Typical Price (HLC/3)"}};
    QTest::newRow("Momentum") << "Momentum"
                              << "Momentum" << Fields{{"period", "14"}, {"applyTo", "Close"}};
    // An empty map demands that the dialog has no edits or combo boxes at all.
    QTest::newRow("AC") << "AC"
                        << "Accelerator Oscillator" << Fields{};
    QTest::newRow("AO") << "AO"
                        << "Awesome Oscillator" << Fields{};
    QTest::newRow("Fractals") << "Fractals"
                              << "Fractals" << Fields{};
  }

  void opensWithTheKindsValues() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(Fields, fields);
    auto ind = Make(kind);
    QVERIFY(ind);
    auto d = Show(*ind);
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), title);
    auto* label = d->findChild<QLabel*>(QStringLiteral("title"));
    QVERIFY(label);
    QCOMPARE(label->text(), title);
    QCOMPARE(Texts(d.get()), fields);
    // Every colour field starts at the kind's colour.
    auto* colour = d->findChild<ui::CColourPicker*>(kind == "AC" || kind == "AO" ? "colorUp" : "color");
    QVERIFY(colour);
    // AC and AO are looked up by "colorUp", the other kinds by "color"; either one must start at
    // what Colour() returns.
    QCOMPARE(colour->Colour(), ind->Colour());
  }

  // Each row names the fields to type and the lines to find afterwards; fields not typed keep the
  // values the dialog opened with.
  void okStoresCheckedValues_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Fields>("typed");
    QTest::addColumn<QStringList>("stored");  // lines the kind's profile section must then hold
    QTest::newRow("RSI first period 300 becomes 14, second 0 stays 0")
        << "RSI" << Fields{{"period", "300"}, {"period2", "0"}} << QStringList{"period=14", "period2=0"};
    // 200 is still kept where 300 is replaced, and a negative second period becomes 0, the value
    // that hides the second line.
    QTest::newRow("RSI periods in range")
        << "RSI" << Fields{{"period", "200"}, {"period2", "-4"}} << QStringList{"period=200", "period2=0"};
    // Blanks around a number are accepted: " 9 " is stored as 9.
    QTest::newRow("RSI second period kept")
        << "RSI" << Fields{{"period", " 9 "}, {"period2", "21"}} << QStringList{"period=9", "period2=21"};
    QTest::newRow("MA period 0 becomes 14, shift kept")
        << "Moving Average" << Fields{{"period", "0"}, {"shift", "-3"}} << QStringList{"period=14", "shift=-3"};
    QTest::newRow("MA period 1000 kept") << "Moving Average" << Fields{{"period", "1000"}}
                                         << QStringList{"period=1000"};
    // With the row above this pins the limit: 1000 is the last period kept, and 1001 falls back to
    // 14, not to the nearest allowed value.
    QTest::newRow("MA period 1001") << "Moving Average" << Fields{{"period", "1001"}} << QStringList{"period=14"};
    QTest::newRow("CCI period -1 becomes 14") << "CCI" << Fields{{"period", "-1"}} << QStringList{"period=14"};
    QTest::newRow("Momentum period 2000 becomes 14")
        << "Momentum" << Fields{{"period", "2000"}} << QStringList{"period=14"};
    // 141-143 keep any whole number.
    QTest::newRow("MACD keeps any integer")
        << "MACD" << Fields{{"fastEma", "-5"}, {"slowEma", "0"}, {"macdSma", "3000"}}
        << QStringList{"fastma=-5", "slowma=0", "macdma=3000"};
    QTest::newRow("ADX keeps any integer") << "ADX" << Fields{{"period", "-7"}} << QStringList{"period=-7"};
    QTest::newRow("ATR keeps any integer") << "ATR" << Fields{{"period", "0"}} << QStringList{"period=0"};
    // Here a value below 1 is raised to 1 rather than set to the opening 5 or 3, and 4 passes
    // unchanged.
    QTest::newRow("Stochastic periods below 1 become 1")
        << "Stochastic Oscillator" << Fields{{"kPeriod", "0"}, {"dPeriod", "-2"}, {"slowing", "4"}}
        << QStringList{"kperiod=1", "dperiod=1", "slowing=4"};
    // The step -1 becomes 0.02. The maximum 0.01 is above the typed step but below the one that
    // replaces it, and it too gets its default, 0.2. The maximum is stored under the name "end".
    QTest::newRow("SAR step below 0 and maximum below step")
        << "Parabolic SAR" << Fields{{"step", "-1"}, {"maximum", "0.01"}}
        << QStringList{"step=0.020000", "end=0.200000"};
    QTest::newRow("SAR values kept") << "Parabolic SAR" << Fields{{"step", "0.05"}, {"maximum", "0.5"}}
                                     << QStringList{"step=0.050000", "end=0.500000"};
  }

  void okStoresCheckedValues() {
    QFETCH(QString, kind);
    QFETCH(Fields, typed);
    QFETCH(QStringList, stored);
    test::MessageRecorder messages;
    auto ind = Make(kind);
    auto d = Show(*ind);
    QVERIFY(d);
    // The map runs in key order, so "period" is typed before "period2", and for the SAR "maximum"
    // before "step".
    for (auto it = typed.begin(); it != typed.end(); ++it) Type(d.get(), it.key(), it.value());
    // Enter in the last field confirms through the default OK button.
    QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    // Replacement is silent; a message here would mean the value was refused instead.
    QVERIFY(messages.messages.empty());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(!d->isVisible());
    // Whole lines are compared, so a stored period=140 would not pass for period=14.
    const QStringList lines = Settings(*ind).split('\n');
    for (const QString& line : stored) QVERIFY2(lines.contains(line), qPrintable(Settings(*ind)));
  }

  void comboBoxesAndColourPickerByKeyboard() {
    auto ind = Make("Moving Average");
    auto d = Show(*ind);
    QVERIFY(d);
    auto* method = d->findChild<QComboBox*>("method");
    auto* price = d->findChild<QComboBox*>("applyTo");
    method->setFocus();
    QTest::keyClick(method, Qt::Key_Down);
    // Two steps down from "Simple", entry 0, give the method 2 checked below; the six steps from
    // "Close" give price 6 in the same way.
    QTest::keyClick(method, Qt::Key_Down);
    price->setFocus();
    for (int i = 0; i < 6; ++i) QTest::keyClick(price, Qt::Key_Down);
    auto* colour = d->findChild<ui::CColourPicker*>("color");
    colour->setFocus();
    QTest::keyClick(colour, Qt::Key_Space);
    QVERIFY(colour->Palette());
    QTest::keyClick(colour->Palette(), Qt::Key_Up);  // no hot cell: Up goes to the last, white
    QTest::keyClick(colour->Palette(), Qt::Key_Return);
    // The focus comes back to the picker only once the palette has closed, so the next Return has
    // to wait for it.
    QTRY_VERIFY(colour->hasFocus());
    // The picker must pass this key on: if it opened the palette again, the dialog would not be
    // accepted.
    QTest::keyClick(colour, Qt::Key_Return);  // Enter on the picker belongs to OK
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // Make returns the base type; the cast holds because the kind was asked for by name.
    auto& ma = static_cast<inds::MovingAverage&>(*ind);
    QCOMPARE(ma.Method(), 2);
    QCOMPARE(ma.Price(), 6);
    QCOMPARE(ma.Colour(), 0xFFFFFFu);
  }

  // Each text fails as a number and not by its range: an empty field is not taken as 0, a fraction
  // is no period, and 99999999999 exceeds the 32-bit maximum of 2147483647. For the SAR even
  // "nan", which the C library's parser accepts, must be refused.
  void textThatIsNoNumberIsRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "RSI"
                             << "period"
                             << "abc";
    QTest::newRow("empty") << "RSI"
                           << "period2"
                           << "";
    QTest::newRow("trailing letters") << "Moving Average"
                                      << "shift"
                                      << "12x";
    QTest::newRow("fraction for a period") << "CCI"
                                           << "period"
                                           << "2.5";
    QTest::newRow("beyond 32 bits") << "MACD"
                                    << "slowEma"
                                    << "99999999999";
    QTest::newRow("letters in 143") << "Williams %R"
                                    << "period"
                                    << "ten";
    QTest::newRow("SAR not a number") << "Parabolic SAR"
                                      << "step"
                                      << "nan";
    QTest::newRow("SAR letters") << "Parabolic SAR"
                                 << "maximum"
                                 << "max";
  }

  void textThatIsNoNumberIsRefused() {
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, text);
    test::MessageRecorder messages;
    auto ind = Make(kind);
    // Kept as text, so the later comparisons cover every saved setting and not just the typed
    // field.
    const QString before = Settings(*ind);
    auto d = Show(*ind);
    QVERIFY(d);
    Type(d.get(), field, text);
    // Clicking moves the focus to the button where the style allows it, so finding it on the field
    // afterwards shows the refusal put it back.
    QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton);
    QCOMPARE(int(messages.messages.size()), 1);
    QCOMPARE(messages.messages[0].icon, QMessageBox::Warning);
    QVERIFY(d->isVisible());
    QCOMPARE(d->focusWidget(), d->findChild<QLineEdit*>(field));
    QCOMPARE(Settings(*ind), before);
    // Cancel leaves the indicator as it was.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    // The field still holds the refused text, and closing must not store it.
    QVERIFY(!d->isVisible());
    QCOMPARE(Settings(*ind), before);
  }

  // One indicator goes through both runs, so the second also shows that values left by the first
  // are cleared. Only period2 is typed; the first period stays at 14 and its line must show each
  // time.
  void secondRsiPeriodZeroHidesTheSecondLine() {
    std::vector<core::Bar> bars(60);
    for (size_t i = 0; i < bars.size(); ++i) {
      // Prices go up and down in a cycle of seven, so there are gains and losses to measure. Bar 8
      // has p = 1.2 + 0.001 * 1 = 1.201, then 1.199 and 1.203, then 1.201 + 0.001 * 2 = 1.203, at
      // time 480. Sixty bars are ample for periods 14 and 9.
      const double p = 1.2 + 0.001 * double(i % 7);
      bars[i] = core::Bar{p, p - 0.002, p + 0.002, p + 0.001 * double(i % 3), int32_t(i) * 60, 10};
    }
    inds::ChartRecord record;
    // The record only points at the bars, so the vector must stay alive and unresized until the
    // last Calculate.
    record.bars = bars.data();
    record.barCount = int32_t(bars.size());
    inds::Rsi rsi;
    auto run = [&](const char* second) {
      auto d = Show(rsi);
      QVERIFY(d);
      Type(d.get(), "period2", QString::fromLatin1(second));
      QTest::keyClick(d->focusWidget(), Qt::Key_Return);
      QCOMPARE(d->result(), int(QDialog::Accepted));
      rsi.Calculate(record);
    };
    // A line counts as drawn if one value differs from 0; a missing array counts as not drawn.
    auto anyValue = [&](int array) {
      const double* v = rsi.Values(array);
      return v && std::any_of(v, v + rsi.ValidCount(), [](double x) { return x != 0.0; });
    };
    // The second line must first be seen with values, or its absence after "0" would prove
    // nothing.
    run("9");
    QVERIFY(anyValue(0) && anyValue(1));
    run("0");
    QVERIFY(anyValue(0));
    QVERIFY(!anyValue(1));
  }

  void alligatorSheet() {
    test::MessageRecorder messages;
    inds::Alligator alligator;
    auto d = Show(alligator);
    QVERIFY(d);
    auto* sheet = qobject_cast<ui::AlligatorSheet*>(d.get());
    QVERIFY(sheet);
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Alligator"));
    QTabWidget* pages = sheet->Pages();
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->tabText(0), QStringLiteral("Parameters"));
    QCOMPARE(pages->tabText(1), QStringLiteral("Moving Averages"));
    QCOMPARE(pages->tabText(2), QStringLiteral("Colors"));
    for (int i = 0; i < 3; ++i) {
      auto* page = qobject_cast<ui::TitleHeaderPage*>(pages->widget(i));
      QVERIFY(page);
      QCOMPARE(page->Header()->text(), QStringLiteral("Alligator"));
      QVERIFY(page->Header()->font().bold());
      // Integer arithmetic: 96 * 8 is 768, and 768 / 67 gives 11 pixels.
      QCOMPARE(page->Header()->font().pixelSize(), 96 * 8 / 67);
    }
    QCOMPARE(Texts(sheet), (Fields{{"jawPeriod", "13"},
                                   {"jawShift", "8"},
                                   {"teethPeriod", "8"},
                                   {"teethShift", "5"},
                                   {"lipsPeriod", "5"},
                                   {"lipsShift", "3"},
                                   {"method", "Smoothed"},
                                   {"applyTo", "Median Price (HL/2)"}}));

    // Text is refused and brings the Parameters page back.
    Type(sheet, "teethPeriod", "x");
    // Leaves the page with the bad field, so that page 0 being current after the click can only
    // come from the refusal.
    pages->setCurrentIndex(2);
    QTest::mouseClick(sheet->findChild<QPushButton*>("ok"), Qt::LeftButton);
    QCOMPARE(int(messages.messages.size()), 1);
    QVERIFY(sheet->isVisible());
    QCOMPARE(pages->currentIndex(), 0);
    // The x was not stored: the teeth keep their period of 8.
    QCOMPARE(alligator.LinePeriod(inds::Alligator::kTeeth), 8);

    // Jaw 0 and lips 1001 get their defaults; teeth and the shifts are kept as typed.
    Type(sheet, "jawPeriod", "0");
    Type(sheet, "jawShift", "-2");
    // Replaces the refused x; while it stood there, OK could not succeed.
    Type(sheet, "teethPeriod", "21");
    Type(sheet, "lipsPeriod", "1001");
    Type(sheet, "lipsShift", "0");
    pages->setCurrentIndex(1);
    auto* method = sheet->findChild<QComboBox*>("method");
    method->setFocus();
    // One step up from "Smoothed", entry 2, gives the method 1 checked below.
    QTest::keyClick(method, Qt::Key_Up);
    QTest::keyClick(sheet->focusWidget(), Qt::Key_Return);
    QCOMPARE(sheet->result(), int(QDialog::Accepted));
    // Each line has its own default, 13 for the jaw and 5 for the lips, not the common 14 of the
    // single-period kinds.
    QCOMPARE(alligator.LinePeriod(inds::Alligator::kJaw), 13);
    QCOMPARE(alligator.LineShift(inds::Alligator::kJaw), -2);
    QCOMPARE(alligator.LinePeriod(inds::Alligator::kTeeth), 21);
    QCOMPARE(alligator.LinePeriod(inds::Alligator::kLips), 5);
    QCOMPARE(alligator.LineShift(inds::Alligator::kLips), 0);
    QCOMPARE(alligator.Method(), 1);
    // The Colors page was opened but not changed, so the jaw's colour must survive OK.
    QCOMPARE(alligator.LineColour(inds::Alligator::kJaw), 0xFF0000u);
  }

  void editPropertiesRunsTheKindsDialog() {
    inds::Rsi rsi;
    // Has to be set up before the call below, which does not return until its dialog is closed;
    // the function given here then works the dialog from inside that call.
    auto typed = test::WhenModal([](QWidget* d) {
      Type(d, "period", "21");
      QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    QVERIFY(ui::EditIndicatorProperties(rsi, nullptr));
    // Shows that the dialog really came up and the keys were sent. For the cancel below this
    // matters more, as a call that opened nothing would also return false.
    QVERIFY(*typed);
    QCOMPARE(rsi.Period(), 21);

    auto cancelled = test::WhenModal([](QWidget* d) {
      Type(d, "period", "50");
      QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(!ui::EditIndicatorProperties(rsi, nullptr));
    QVERIFY(*cancelled);
    // Still the 21 confirmed before: the typed 50 went with the cancelled dialog.
    QCOMPARE(rsi.Period(), 21);

    // The price pane has no dialog.
    inds::IndMain main;
    QVERIFY(!ui::MakeParamDialog(main, nullptr));
    // Having no dialog counts as not confirmed, so a caller sees the same false as after a cancel.
    QVERIFY(!ui::EditIndicatorProperties(main, nullptr));
  }
};

FW_UI_TEST_MAIN(IndicatorParamDialogsTest)
#include "tst_IndicatorParamDialogs.moc"
