// One-click trading on a chart: a small panel over the prices with the lots, "Sell" at the bid
// and "Buy" at the ask (live), and the switch that arms it. Hidden and unarmed until the user
// asks; armed only after the user accepted the notice once for this chart; armed, a click or its
// shortcut sends a market order with no dialog. The state is kept beside the chart's profile
// (OneClickFile.h), written away from the window. UI thread only.
#pragma once

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "inds/ChartModel.h"
#include "inds/OneClickFile.h"
#include "ui/base/TerminalContext.h"

namespace fw::ui {

class ChartTrading;

inline constexpr const char* kOneClickNotice =
    "One-click trading sends a market order as soon as you click Sell or Buy on this chart, or press "
    "their shortcut, without asking again. Arm one-click trading on this chart?";

class OneClickPanel : public QFrame {
  Q_OBJECT
 public:
  // `file` says where the state is kept now (the chart's profile may move).
  OneClickPanel(const TerminalContext& context, inds::ChartModel& model, ChartTrading& trading,
                std::function<std::filesystem::path()> file, QWidget* surface);

  const inds::OneClickState& State() const { return state_; }
  bool Armed() const { return state_.armed; }
  // Shows or hides the panel (the Chart menu's "One-Click Trading").
  void SetShown(bool shown);
  // Code 3: the prices on the buttons.
  void OnQuotes();
  QAction* ShowAction() const { return showAction_; }
  // Writes the state where the file is kept now, away from the window.
  void Save();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();
  void Arm(bool on);
  void Send(core::TradeType type);
  void ShowState();

  TerminalContext context_;
  inds::ChartModel& model_;
  ChartTrading& trading_;
  std::function<std::filesystem::path()> file_;
  inds::OneClickState state_;
  QLineEdit* lots_;
  QPushButton* sell_;
  QPushButton* buy_;
  QToolButton* arm_;
  QLabel* status_;
  QAction* sellShortcut_;
  QAction* buyShortcut_;
  QAction* showAction_ = nullptr;
  struct Saves {
    std::atomic<uint64_t> latest{0};
    std::mutex writing;
  };
  std::shared_ptr<Saves> saves_ = std::make_shared<Saves>();
};

}  // namespace fw::ui
