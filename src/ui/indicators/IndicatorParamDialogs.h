// The parameter dialogs of the indicator kinds and the editor that opens them: each dialog shows
// the indicator's parameters and, on OK, stores the checked values. Text that is not a number is
// refused with a message and the dialog stays open; numbers out of a kind's range get the kind's
// replacement value. UI thread only.
#pragma once

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <functional>
#include <memory>

#include "inds/Indicator.h"
#include "ui/widgets/CColourPicker.h"
#include "ui/widgets/FullScreenDialog.h"

namespace fw::ui {

// Building blocks shared with the Alligator's sheet; `label` also names the field in messages.
QLineEdit* AddIntField(QFormLayout* form, const QString& label, const char* name, int32_t value);
QLineEdit* AddRealField(QFormLayout* form, const QString& label, const char* name, double value);
QComboBox* AddChoiceField(QFormLayout* form, const QString& label, const char* name, const char* const* texts,
                          int count, int32_t value);
QComboBox* AddAppliedPriceField(QFormLayout* form, int32_t value);
QComboBox* AddMethodField(QFormLayout* form, int32_t value);
CColourPicker* AddColourField(QFormLayout* form, const QString& label, const char* name, uint32_t value);
// The whole number in `field`; on anything else tells the user, focuses the field, and fails.
bool ReadInt(QWidget* dialog, QLineEdit* field, int32_t& out);
bool ReadReal(QWidget* dialog, QLineEdit* field, double& out);
// `value` when 1 ≤ value ≤ limit, else `replacement`.
inline int32_t PeriodOr(int32_t value, int32_t limit, int32_t replacement) {
  return value >= 1 && value <= limit ? value : replacement;
}

// A modal parameter dialog: OK runs the store step and closes only when it succeeds.
class IndicatorParamDialog : public FullScreenDialog {
  Q_OBJECT
 public:
  IndicatorParamDialog(const QString& title, QWidget* parent);
  QFormLayout* Form() const { return form_; }
  void SetStore(std::function<bool()> store) { store_ = std::move(store); }
  void accept() override;

 private:
  QFormLayout* form_;
  std::function<bool()> store_;
};

// The dialog (or the Alligator's sheet) of `indicator`'s kind, bound to it; null for the price
// pane, which has none.
std::unique_ptr<QDialog> MakeParamDialog(inds::Indicator& indicator, QWidget* parent);
// Runs that dialog; true when the user confirmed and the new values are stored.
bool EditIndicatorProperties(inds::Indicator& indicator, QWidget* parent);

}  // namespace fw::ui
