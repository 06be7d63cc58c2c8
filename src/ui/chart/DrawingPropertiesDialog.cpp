/*
 * Fills a form from a copy of one drawing and turns the form back into a drawing on request.
 * Result() starts from that copy and overwrites what the form edits, so whatever has no field here
 * passes through unchanged. Levels are fractions in the drawing but per cent in the form;
 * LevelsText() and ParseLevels() convert between the two. While the levels of a Fibonacci drawing
 * are edited, ParseLevels() also decides whether OK is enabled.
 */
#include "ui/chart/DrawingPropertiesDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/base/UiText.h"

namespace fw::ui {

using drawings::Drawing;
using drawings::DrawingKind;

DrawingPropertiesDialog::DrawingPropertiesDialog(const Drawing& drawing, QWidget* parent)
    : QDialog(parent), drawing_(drawing) {
  setObjectName(QStringLiteral("drawingPropertiesDialog"));
  setWindowTitle(QStringLiteral("Properties of the %1").arg(QString::fromLatin1(drawings::KindName(drawing.kind))));
  auto* form = new QFormLayout;
  colour_ = new CColourPicker(this);
  colour_->setObjectName(QStringLiteral("drawingColour"));
  colour_->SetColour(drawing.style.colour);
  form->addRow(QStringLiteral("Colour:"), colour_);
  width_ = new QSpinBox(this);
  width_->setObjectName(QStringLiteral("drawingWidth"));
  // The range comes before the value because a spin box clamps what it is given to its current
  // range.
  width_->setRange(1, drawings::kMaxWidth);
  width_->setValue(drawing.style.width);
  form->addRow(QStringLiteral("Width:"), width_);
  style_ = new QComboBox(this);
  style_->setObjectName(QStringLiteral("drawingStyle"));
  style_->addItems({QStringLiteral("Solid"), QStringLiteral("Dashed")});
  // Result() reads Dashed back from index 1, so the order of the two items matters in both places.
  style_->setCurrentIndex(drawing.style.line == drawings::LineStyle::Dashed ? 1 : 0);
  form->addRow(QStringLiteral("Style:"), style_);
  text_ = new QLineEdit(FromAnsi(drawing.text), this);
  text_->setObjectName(QStringLiteral("drawingText"));
  text_->setMaxLength(int(drawings::kMaxText));
  form->addRow(QStringLiteral("Text:"), text_);
  levels_ = new QLineEdit(LevelsText(drawing.levels), this);
  levels_->setObjectName(QStringLiteral("drawingLevels"));
  levels_->setEnabled(drawing.kind == DrawingKind::Fibonacci);
  levels_->setToolTip(QStringLiteral("Levels in per cent, separated by commas"));
  form->addRow(QStringLiteral("Levels (%):"), levels_);
  locked_ = new QCheckBox(QStringLiteral("Locked"), this);
  locked_->setObjectName(QStringLiteral("drawingLocked"));
  locked_->setChecked(drawing.style.locked);
  hidden_ = new QCheckBox(QStringLiteral("Hidden"), this);
  hidden_->setObjectName(QStringLiteral("drawingHidden"));
  hidden_->setChecked(drawing.style.hidden);
  form->addRow(QString(), locked_);
  form->addRow(QString(), hidden_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("drawingButtons"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Levels that cannot be stored keep OK greyed rather than being dropped silently.
  connect(levels_, &QLineEdit::textChanged, this, [this, buttons] {
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(drawing_.kind != DrawingKind::Fibonacci || ParseLevels(levels_->text()).has_value());
  });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

Drawing DrawingPropertiesDialog::Result() const {
  Drawing d = drawing_;
  // Only the low 24 bits are kept: 0xFF102030 becomes 0x102030.
  d.style.colour = colour_->Colour() & 0xFFFFFF;
  d.style.width = width_->value();
  d.style.line = style_->currentIndex() == 1 ? drawings::LineStyle::Dashed : drawings::LineStyle::Solid;
  d.style.locked = locked_->isChecked();
  d.style.hidden = hidden_->isChecked();
  d.text = ToAnsi(text_->text());
  // The field's limit counts UTF-16 units, this one bytes after conversion, which can be more
  // where a character takes several bytes.
  if (d.text.size() > drawings::kMaxText) d.text.resize(drawings::kMaxText);
  // Text that does not parse leaves the copy's levels as they were.
  if (d.kind == DrawingKind::Fibonacci)
    if (auto levels = ParseLevels(levels_->text())) d.levels = std::move(*levels);
  return d;
}

// All or nothing: one bad part rejects the whole list. "0,,50" gives 0 and 0.5, since empty parts
// are skipped, but a part of blanks only is not empty and fails as a number.
std::optional<std::vector<double>> DrawingPropertiesDialog::ParseLevels(const QString& text) {
  std::vector<double> levels;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const double percent = part.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(percent) || std::abs(percent / 100) > drawings::kMaxLevel) return std::nullopt;
    levels.push_back(percent / 100);
  }
  if (levels.empty() || levels.size() > drawings::kMaxLevels) return std::nullopt;
  return levels;
}

// Six significant digits hide binary rounding: 0.236 * 100 shows as 23.6.
QString DrawingPropertiesDialog::LevelsText(const std::vector<double>& levels) {
  QStringList parts;
  for (double l : levels) parts << QString::number(l * 100, 'g', 6);
  return parts.join(QStringLiteral(", "));
}

}  // namespace fw::ui
