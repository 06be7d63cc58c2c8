// The terminal as one object: the stores of the program and their files, the link threads, the
// windows, and the start-up and shutdown in their fixed order. The program, the screenshot
// driver and the live window tests construct it; nothing else wires these parts. UI thread only,
// with a QApplication alive and the install folder set.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/ServerSettings.h"
#include "session/TerminalCore.h"
#include "ui/frame/ToolsCommands.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/PaintProbe.h"
#include "ui/base/TerminalContext.h"

namespace fw::app {

class Terminal {
 public:
  struct Options {
    // Applied to the settings read from server.ini before anything connects (a driver's or a
    // test's server and account). Nothing is written until the shutdown saves the settings.
    std::function<void(core::ServerSettings&)> adjustSettings;
    bool history = true;        // the history download thread (the charts' bars)
    bool sounds = true;         // play through the audio device (off: the table is built, nothing plays)
    bool firstRunCheck = true;  // a user without an account is sent to the wizard at Start
    bool saveFiles = true;      // settings, Market Watch, bar series and accounts written at shutdown
    // None: the desktop layout on a screen of at least 1024 × 700, the compact one on smaller.
    std::optional<ui::FrameLayout> layout;
  };

  // The layout for a screen of `available` logical pixels.
  static ui::FrameLayout LayoutForScreen(int width, int height);

  // Builds everything up to the main window, which is created hidden; the history thread runs.
  explicit Terminal(Options options);
  // Shuts down when Shutdown has not run.
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Shows the main window, runs the first-run check and starts the session thread.
  void Start();
  // The history download thread, for a terminal built without it.
  bool StartHistory() { return core_->StartHistory(); }
  // The windows go first (they write their display flags into the settings), then the link
  // threads, the saves in order, the sound player and the journal. Runs once.
  void Shutdown();

  ui::CMainFrame& Frame() { return *frame_; }
  ui::ToolsCommands& Tools() { return *tools_; }
  const ui::TerminalContext& Context() const { return context_; }
  session::SessionThread& Session() { return core_->Session(); }

 private:
  Options options_;
  ui::TerminalContext context_;
  std::unique_ptr<session::TerminalCore> core_;
  std::unique_ptr<ui::CMainFrame> frame_;
  ui::ToolsCommands* tools_ = nullptr;     // owned by the frame
  std::unique_ptr<ui::PaintProbe> probe_;  // the feed harness's, when it asks
  bool shutDown_ = false;
};

}  // namespace fw::app
