// The base of every dialog: a bold title in the highlight colour with a rule under it.
// Derived dialogs put their controls into Body(). UI thread only.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace fw::ui {

// The dialog options kept from the handheld: 1 a Done button (closes with OK), 4 full screen, 8 lower
// the keyboard.
inline constexpr int kDialogDone = 1;
inline constexpr int kDialogFullScreen = 4;
inline constexpr int kDialogLowerInput = 8;

// A read-only field drawn on its dialog's own background rather than in the edit colour.
void PaintOnDialogBackground(QWidget* field);

class FullScreenDialog : public QDialog {
  Q_OBJECT
 public:
  // An empty title gives a dialog without title control and without rule.
  FullScreenDialog(const QString& title, int flags, QWidget* parent);
  ~FullScreenDialog() override;

  QLabel* TitleControl() const { return title_; }
  int RuleY() const { return ruleY_; }
  int Flags() const { return flags_; }
  QVBoxLayout* Body() const { return body_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  virtual void OnPaint(QPainter&) {}

 private:
  QLabel* title_ = nullptr;
  int flags_;
  int ruleY_ = 0;
  QVBoxLayout* body_;
};

}  // namespace fw::ui
