/*
 * Lets the user pick one of a chart's indicators and describes an alert on one of its lines
 * crossing a level or another line. The constructor copies the name, parameters and line count of
 * each eligible pane into choices_, in the order of the combo box rows, so one index serves both.
 * Result() builds the definition from those copies without going back to the model. It is also the
 * test behind the OK button, so what enables OK is exactly what yields a definition.
 */
#include "ui/chart/IndicatorAlertDialog.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/base/UiText.h"

namespace fw::ui {

IndicatorAlertDialog::IndicatorAlertDialog(inds::ChartModel& model, int pane, QWidget* parent)
    : QDialog(parent), symbol_(model.Symbol()), period_(model.Record().period) {
  setObjectName(QStringLiteral("indicatorAlertDialog"));
  setWindowTitle(QStringLiteral("Alert on Level"));
  indicator_ = new QComboBox(this);
  indicator_->setObjectName(QStringLiteral("indicatorAlertIndicator"));
  int first = -1;
  for (int i = 0; i < model.PaneCount(); ++i) {
    const inds::Indicator* ind = model.PaneAt(i);
    // An indicator without arrays has no line to watch. Panes skipped here get neither a row nor a
    // choice, which keeps the two lists in step.
    if (!ind || ind->ArrayCount() <= 0 || std::string_view(ind->ShortName()) == "IndMain") continue;
    Choice c{ind->ShortName(), {}, ind->ArrayCount()};
    ind->Save(c.params);
    // The count before adding is the row this indicator is about to get. It can differ from the
    // pane position: with only pane 0 skipped, pane 2 lands in row 1.
    if (i == pane) first = indicator_->count();
    choices_.push_back(std::move(c));
    indicator_->addItem(QString::fromStdString(ind->DataName()));
  }
  if (first >= 0) indicator_->setCurrentIndex(first);
  line_ = new QSpinBox(this);
  line_->setObjectName(QStringLiteral("indicatorAlertLine"));
  line_->setMinimum(1);
  against_ = new QComboBox(this);
  against_->setObjectName(QStringLiteral("indicatorAlertAgainst"));
  auto lines = [this] {
    const int i = indicator_->currentIndex();
    const int n = i >= 0 ? std::min(choices_[size_t(i)].lines, int(drawings::dia_layout::kMaxLine) + 1) : 1;
    line_->setMaximum(n);
    against_->clear();
    against_->addItem(QStringLiteral("Level"));
    for (int k = 1; k <= n; ++k) against_->addItem(QStringLiteral("Line %1").arg(k));
  };
  lines();
  connect(indicator_, &QComboBox::currentIndexChanged, this, lines);
  direction_ = new QComboBox(this);
  direction_->setObjectName(QStringLiteral("indicatorAlertDirection"));
  direction_->addItems({QStringLiteral("Either Way"), QStringLiteral("Upwards"), QStringLiteral("Downwards")});
  level_ = new QLineEdit(this);
  level_->setObjectName(QStringLiteral("indicatorAlertLevel"));
  auto* validator = new QDoubleValidator(level_);
  // Result() parses with the C locale too, so the decimal sign is a point whatever the system's
  // settings.
  validator->setLocale(QLocale::c());
  level_->setValidator(validator);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Indicator:"), indicator_);
  form->addRow(QStringLiteral("Line:"), line_);
  form->addRow(QStringLiteral("Crosses:"), direction_);
  form->addRow(QStringLiteral("Across:"), against_);
  form->addRow(QStringLiteral("Level:"), level_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("indicatorAlertButtons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto enable = [this, buttons] { buttons->button(QDialogButtonBox::Ok)->setEnabled(Result().has_value()); };
  enable();
  connect(level_, &QLineEdit::textChanged, this, enable);
  connect(line_, &QSpinBox::valueChanged, this, enable);
  // A change of indicator also ends up here, because refilling this list changes its index; it
  // needs no link to `enable` of its own.
  connect(against_, &QComboBox::currentIndexChanged, this, [this, enable] {
    level_->setEnabled(against_->currentIndex() <= 0);
    enable();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

std::optional<drawings::IndicatorAlertDef> IndicatorAlertDialog::Result() const {
  const int i = indicator_->currentIndex();
  if (i < 0) return std::nullopt;
  // Row 0 is the level and row k is line k, counted from 1 as in line_. No row at all (-1) counts
  // as the level.
  const int against = std::max(against_->currentIndex(), 0);
  if (against == line_->value()) return std::nullopt;  // a line never crosses itself
  bool ok = against != 0;
  const double level = ok ? 0.0 : QLocale::c().toDouble(level_->text().trimmed(), &ok);
  if (!ok || !std::isfinite(level)) return std::nullopt;
  drawings::IndicatorAlertDef def;
  def.against = uint8_t(against);
  def.symbol = symbol_;
  def.period = period_;
  def.indicator = choices_[size_t(i)].name;
  def.params = choices_[size_t(i)].params;
  def.line = uint8_t(line_->value() - 1);
  def.level = level;
  const int d = direction_->currentIndex();
  def.direction = d == 1   ? drawings::CrossDirection::Up
                  : d == 2 ? drawings::CrossDirection::Down
                           : drawings::CrossDirection::Either;
  return def;
}

}  // namespace fw::ui
