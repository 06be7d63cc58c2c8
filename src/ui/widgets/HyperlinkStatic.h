// A label that is a link: underlined, in the link colour (the visited colour once opened), sized
// to its text; a click opens its address with the desktop's URL handler, or else with the
// default browser's desktop entry. UI thread only.
#pragma once

#include <QColor>
#include <QLabel>
#include <QStringList>
#include <functional>
#include <optional>

namespace fw::ui {

class HyperlinkStatic : public QLabel {
  Q_OBJECT
 public:
  // Opens an address: no value once opened, otherwise an error code of ReasonText's table (where
  // 0 is a failure too: out of resources).
  using Opener = std::function<std::optional<int>(const QString& address)>;

  // An empty address takes the text; an empty text shows the address.
  HyperlinkStatic(const QString& text, const QString& address, QWidget* parent = nullptr);

  void SetAddress(const QString& address);
  QString Address() const { return address_; }
  void SetLinkColour(const QColor& colour);
  QColor LinkColour() const { return link_; }
  void SetVisitedColour(const QColor& colour);
  QColor VisitedColour() const { return visitedColour_; }
  void SetVisited(bool visited);
  bool Visited() const { return visited_; }
  void SetAutoSize(bool autoSize);
  bool AutoSize() const { return autoSize_; }
  // The centre-image style: auto-size keeps the control's vertical centre instead of its top.
  // A label's own vertical alignment does not count (every label is centred by default).
  void SetCentreImage(bool centre) { centreImage_ = centre; }
  bool CentreImage() const { return centreImage_; }
  // The colour the text is drawn in now.
  QColor TextColour() const { return visited_ ? visitedColour_ : link_; }

  // Opens the address; on failure beeps, shows "Unable to open hyperlink:" with the reason and
  // reports openFailed (its owner may offer the address to copy).
  void Open();

  // Replaces the opener of every link (tests); an empty one restores OpenWithDesktop.
  static void SetOpener(Opener opener);

  static QString ReasonText(int code);
  // Maps an errno value of a failed start onto the table's codes. A value without a row of its
  // own comes back negated, so that "Unknown Error (-N)" is never mistaken for a row.
  static int CodeForErrno(int error);

  // The desktop's URL handler, then the default browser's desktop entry.
  static std::optional<int> OpenWithDesktop(const QString& address);
  // The browser's command line cut before its URL placeholder ("%u" or %u, also %U).
  static QString CutBeforePlaceholder(const QString& command);
  // The Exec line of the desktop entry named for x-scheme-handler/http in the first mimeapps.list
  // that names one, looked up in the application folders in order; empty when there is none.
  static QString BrowserCommand(const QStringList& mimeLists, const QStringList& applicationFolders);
  // Starts the command with the address as its last argument: no value once started.
  static std::optional<int> StartBrowser(const QString& command, const QString& address);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 signals:
  void openFailed(const QString& address);

 private:
  void ApplyFont();
  void FitToText();

  QColor link_{0, 0, 238};
  QColor visitedColour_{85, 26, 139};
  bool visited_ = false;
  bool autoSize_ = true;
  bool centreImage_ = false;
  QString address_;
};

}  // namespace fw::ui
