// The chart window: a top-level window with the chart surface, its horizontal scroll bar and a
// command bar ("Chart" menu, symbol, period and chart-type drop-downs, zoom, network indicator).
// All it shows lives in its ChartModel; the window turns commands, mouse input, scrolling and
// notifications into model operations. UI thread only.
#pragma once

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <filesystem>
#include <string>

#include "history/HistoryCenter.h"
#include "inds/ChartModel.h"
#include "inds/ChartProfile.h"
#include "market/SecuritiesDatabase.h"
#include "ui/indicators/IndicatorsDialog.h"
#include "ui/base/TerminalContext.h"

namespace fw::ui {

class StatusCommandBar;

inline constexpr int kCmdChartClosed = 138;
inline constexpr int kCmdIndicatorsClosed = 139;
inline constexpr int kCmdSchemeGreenOnBlack = 32867;
inline constexpr int kCmdSchemeBlackOnWhite = 32868;
inline constexpr int kCmdGridToggle = 32785;
inline constexpr int kCmdVolumes = 32786;
inline constexpr int kCmdAutoScroll = 32787;
inline constexpr int kCmdChartShift = 32788;
inline constexpr int kCmdShowDays = 32789;
inline constexpr int kCmdRefreshChart = 32813;
inline constexpr int kCmdIndicators = 32814;
inline constexpr int kCmdBarChart = 32798;     // then candlesticks 32799, line chart 32800
inline constexpr int kCmdFirstPeriod = 32804;  // M1 .. W1: 32804..32811
inline constexpr int kCmdZoomIn = 32790;
inline constexpr int kCmdZoomOut = 32791;
inline constexpr int kCmdFirstSymbol = 34000;  // + Market Watch position
inline constexpr int kCmdChartTypeButton = 32793;
inline constexpr int kCmdPeriodButton = 32794;
inline constexpr int kCmdSymbolButton = 32877;

class ChartSurface;
class ChartDrawings;
class ChartTrading;
class OneClickPanel;

class ChartWindow : public QWidget {
  Q_OBJECT
 public:
  // Opens the chart of `symbol` at `period` over the context's stores and reads the chart profile
  // at `profile`.
  ChartWindow(const TerminalContext& context, const std::string& symbol, int32_t period, QWidget* owner,
              std::filesystem::path profile = inds::ChartProfilePath());
  ~ChartWindow() override;

  inds::ChartModel& Model() { return model_; }
  // Where the window keeps its profile: written there when it closes (a workspace saved under
  // another name moves its charts' files).
  const std::filesystem::path& Profile() const { return profile_; }
  // The one-click state beside the profile goes along.
  void SetProfile(std::filesystem::path profile);
  const TerminalContext& Context() const { return context_; }
  // The open Indicators dialog, or null.
  IndicatorsDialog* Indicators() const { return indicators_; }
  // The drawings layer: tools, selection, this chart's undo and redo.
  ChartDrawings* Drawings() const { return drawings_; }
  void OnCommand(int id);
  // The notification codes the Market Watch view passes on (3, 7, 17).
  void OnInternal(int code);
  // Code 19: the network indicator and its tool tip follow the connection.
  void UpdateIndicator();
  // The feed's health over the prices while the session is not connected.
  void UpdateFeed();
  // Surface paints so far (tests tell a repaint from none), and those that drew the chart layer
  // (not only the crosshair layer).
  int PaintCount() const;
  int ChartPaintCount() const;
  // Tests: every later paint of the model also goes to `probe` (null: none).
  void SetPaintProbe(inds::Canvas* probe);
  // The picture last painted.
  const QImage& Picture() const;
  // The part of the picture that the last paint changed (logical pixels).
  QRegion LastPaintedArea() const;
  // What the chart sends to the server, and the one-click panel.
  ChartTrading& Trading() const { return *trading_; }
  OneClickPanel& OneClick() const { return *oneClick_; }

 signals:
  // Command 138: the window is closing.
  void closing();
  // A "Save as Picture..." write ended: the file and whether it was written.
  void pictureWritten(const QString& file, bool ok);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class ChartSurface;
  void BuildCommandBar();
  QMenu* NewMenu(const QString& title, const QString& name);
  QAction* AddCommand(QMenu* menu, const QString& text, int id, bool checkable = false);
  void UpdateChartMenu();
  void FillSymbolMenu();
  void UpdateButtons();
  void UpdateScrollBar();
  void UpdateTitle();
  void Repaint();
  void Scrolled(int value);
  // The first visible bar (clamped by the model), the scroll bar and the picture.
  void ScrollChart(int32_t first);
  void ZoomAround(int32_t zoom, int32_t x);
  // Crosshair mode on or off; `at` is where the pointer is.
  void SetCrosshair(bool on, QPoint at);
  void ChangePeriod(int32_t period);
  void ChangeZoom(int32_t zoom);
  void OpenIndicators();
  void SaveAsPicture();
  // The chart font: a size in tenths of a point, or 0 to follow the screen; kept for the next
  // charts in chartfont.dat beside the chart profile.
  void ChooseFont(int32_t size);
  int32_t ScreenFont() const;
  void WritePicture(const QString& file);

  TerminalContext context_;
  std::filesystem::path profile_;
  inds::ChartModel model_;
  ChartSurface* surface_;
  QScrollBar* scrollBar_;
  StatusCommandBar* bar_ = nullptr;
  QMenu* chartMenu_ = nullptr;
  QMenu* typeMenu_ = nullptr;
  QMenu* periodMenu_ = nullptr;
  QMenu* symbolMenu_ = nullptr;
  QToolButton* symbolButton_ = nullptr;
  QToolButton* periodButton_ = nullptr;
  QToolButton* typeButton_ = nullptr;
  QAction* crosshairAction_ = nullptr;
  bool settingScrollBar_ = false;
  int shownPeriodImage_ = -2;  // the images on the period and chart-type buttons
  int shownTypeImage_ = -1;
  QPointer<IndicatorsDialog> indicators_;
  QTimer feedTimer_;
  QMenu* fontMenu_ = nullptr;
  int32_t chosenFont_ = 0;  // 0: the screen's
  ChartDrawings* drawings_ = nullptr;
  ChartTrading* trading_ = nullptr;
  OneClickPanel* oneClick_ = nullptr;
};

}  // namespace fw::ui
