/*
 * Paints a clickable label and launches its address. A click or key reaches Open, which calls the
 * replaceable opener or OpenWithDesktop and then either marks the link visited or reports the
 * reason. OpenWithDesktop tries Qt first; if that fails, it gathers mimeapps.list files and
 * application folders, lets BrowserCommand find an Exec line, cuts its placeholder and hands the
 * rest to StartBrowser. Failures travel back as codes that ReasonText turns into words. Font
 * changes come back through changeEvent, which restores the underline before measuring the text
 * again.
 */
#include "ui/widgets/HyperlinkStatic.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>

#include "ui/base/MessageBox.h"

namespace fw::ui {
namespace {

// One opener shared by the whole process, returned by reference so that SetOpener can assign to
// it. While it is empty, Open uses OpenWithDesktop.
HyperlinkStatic::Opener& CurrentOpener() {
  static HyperlinkStatic::Opener opener;
  return opener;
}

// Codes of the reason table, named where they stand for a Linux failure.
constexpr int kOutOfResources = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kNotEnoughMemory = 8;
constexpr int kBadExecutable = 11;
constexpr int kSharingViolation = 26;
constexpr int kAssociationIncomplete = 27;
constexpr int kNoAssociation = 31;

// Splits a colon-separated list and drops relative entries: "/a:b:/c" gives /a and /c. The
// fallback replaces an unset or empty variable, not one whose entries were all dropped, which
// gives an empty list.
QStringList EnvFolders(const char* name, const QString& fallback) {
  const QString value = qEnvironmentVariable(name);
  QStringList out;
  for (const auto& p : (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(p)) out << p;
  return out;
}

// A relative value is ignored like an unset one, and the folder below the home directory is used
// instead.
QString Home(const char* name, const QString& below) {
  QString value = qEnvironmentVariable(name);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
  return QDir::homePath() + below;
}

// One key's value in one group of a desktop entry or a mimeapps.list; larger files are not read.
QString DesktopValue(const QString& file, const QString& group, const QString& key) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text) || f.size() > 1 << 20) return {};
  QString current;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    // For "[Desktop Entry]" the bracket is at 14, so 13 characters from index 1 give the bare
    // group name. The group stays current until the next header, which keeps an Exec of another
    // group from matching.
    if (line.startsWith(QLatin1Char('['))) current = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
    else if (current == group && line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1).trimmed();
  }
  return {};
}

}  // namespace

HyperlinkStatic::HyperlinkStatic(const QString& text, const QString& address, QWidget* parent)
    : QLabel(text, parent), address_(address) {
  if (address_.isEmpty()) address_ = text;
  if (text.isEmpty()) setText(address_);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setToolTip(address_);
  // The underline comes first, since FitToText measures with the font as it then stands.
  ApplyFont();
  FitToText();
}

void HyperlinkStatic::SetAddress(const QString& address) {
  address_ = address;
  setToolTip(address_);
}

void HyperlinkStatic::SetLinkColour(const QColor& colour) {
  link_ = colour;
  update();
}

void HyperlinkStatic::SetVisitedColour(const QColor& colour) {
  visitedColour_ = colour;
  update();
}

void HyperlinkStatic::SetVisited(bool visited) {
  visited_ = visited;
  update();
}

void HyperlinkStatic::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  FitToText();
}

void HyperlinkStatic::ApplyFont() {
  QFont f = font();
  // setFont raises a FontChange, and changeEvent calls back here; this return ends that loop once
  // the underline is set.
  if (f.underline()) return;
  f.setUnderline(true);
  setFont(f);
}

void HyperlinkStatic::FitToText() {
  if (!autoSize_) return;
  const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
  // What the frame and margins take from the widget, added back so that the text keeps its full
  // room.
  const QSize frame = size() - contentsRect().size();
  const QSize wanted = text + frame;
  const QRect old = geometry();
  const Qt::Alignment a = alignment();
  // Keeps the edge or centre that the alignment names in place. QRect::right() is left + width -
  // 1, hence the + 1: a right-aligned box at x 10 and 50 wide has right() 59, and a new width of
  // 30 gives x = 30, whose right() is 59 again.
  const int x = (a & Qt::AlignHCenter) ? old.center().x() - wanted.width() / 2
                : (a & Qt::AlignRight) ? old.right() + 1 - wanted.width()
                                       : old.left();
  const int y = centreImage_ ? old.center().y() - wanted.height() / 2 : old.top();
  setFixedSize(wanted);
  move(x, y);
}

void HyperlinkStatic::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // A font set from outside may lack the underline, so it is put back before the new size is
  // taken.
  if (event->type() == QEvent::FontChange) {
    ApplyFont();
    FitToText();
  }
}

// Draws the text itself instead of calling QLabel, so that the pen follows TextColour() as
// visited_ changes.
void HyperlinkStatic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.setPen(TextColour());
  p.setFont(font());
  p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, text());
}

void HyperlinkStatic::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The release must land inside the label, so dragging off before letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Open();
}

void HyperlinkStatic::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    Open();
    return;
  }
  QLabel::keyPressEvent(event);
}

void HyperlinkStatic::Open() {
  const auto& opener = CurrentOpener();
  const std::optional<int> error = opener ? opener(address_) : OpenWithDesktop(address_);
  // Tests whether a code is present, not its value: an optional holding 0 is still a failure.
  if (!error) {
    SetVisited(true);
    return;
  }
  Beep();
  ShowMessage(this, QStringLiteral("Unable to open hyperlink:\n\n") + ReasonText(*error), QStringLiteral("Fernwright"),
              QMessageBox::Warning);
  emit openFailed(address_);
}

void HyperlinkStatic::SetOpener(Opener opener) { CurrentOpener() = std::move(opener); }

QString HyperlinkStatic::ReasonText(int code) {
  // Rows 28, 29, 30 and 32 are not returned by this class's own launch path; a replaced opener may
  // return them.
  switch (code) {
    case 0: return QStringLiteral("The operating system is out\nof memory or resources.");
    case 2: return QStringLiteral("The specified file was not found.");
    case 3: return QStringLiteral("The specified path was not found.");
    case 5: return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8: return QStringLiteral("There was not enough memory to complete the operation.");
    case 11: return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26: return QStringLiteral("A sharing violation occurred. ");
    case 27: return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28: return QStringLiteral("The DDE transaction could not\nbe completed because the request timed out.");
    case 29: return QStringLiteral("The DDE transaction failed.");
    case 30:
      return QStringLiteral(
          "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.");
    case 31: return QStringLiteral("There is no application associated\nwith the given filename extension.");
    case 32: return QStringLiteral("The specified dynamic-link library was not found.");
    default: return QStringLiteral("Unknown Error (%1) occurred.").arg(code);
  }
}

int HyperlinkStatic::CodeForErrno(int error) {
  switch (error) {
    case EAGAIN: return kOutOfResources;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return kAccessDenied;
    case ENOMEM:
    case E2BIG: return kNotEnoughMemory;
    case ENOEXEC:
    case ELIBBAD: return kBadExecutable;
    case ETXTBSY: return kSharingViolation;
    // Linux's ENOSPC is 28, which as it stands would read as the DDE timeout row; negated it
    // becomes "Unknown Error (-28) occurred."
    default: return -error;
  }
}

// In "web --new %u" the placeholder is at 10 and the space before it at 9, so "web --new" remains.
// A word joined to the placeholder, as in "--url=%u", goes with it, and so does whatever follows.
// With no space before the placeholder the result is empty, which StartBrowser reports as an
// incomplete association.
QString HyperlinkStatic::CutBeforePlaceholder(const QString& command) {
  int at = -1;
  for (const char* placeholder : {"\"%u\"", "\"%U\"", "%u", "%U"}) {
    at = command.indexOf(QLatin1String(placeholder));
    if (at >= 0) break;
  }
  if (at < 0) return command;
  // From the placeholder back to the space before it goes, then that space.
  QString cut = command.left(command.lastIndexOf(QLatin1Char(' '), at) + 1);
  if (cut.endsWith(QLatin1Char(' '))) cut.chop(1);
  return cut;
}

// A name that leads to no entry file, or to one without Exec, does not end the search: the next
// folder, then the next name, then the next list is tried. The http handler is looked up whatever
// the address's scheme.
QString HyperlinkStatic::BrowserCommand(const QStringList& mimeLists, const QStringList& applicationFolders) {
  for (const auto& list : mimeLists) {
    const QString ids =
        DesktopValue(list, QStringLiteral("Default Applications"), QStringLiteral("x-scheme-handler/http"));
    for (const auto& id : ids.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      if (id.contains(QLatin1Char('/'))) continue;  // a name, never a path
      for (const auto& folder : applicationFolders) {
        const QString file = folder + QLatin1Char('/') + id;
        if (!QFileInfo(file).isFile()) continue;
        QString exec = DesktopValue(file, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
        if (!exec.isEmpty()) return exec;
      }
    }
  }
  return {};
}

std::optional<int> HyperlinkStatic::StartBrowser(const QString& command, const QString& address) {
  QStringList args;
  // Field codes left before the placeholder (%i, %c, %k) carry nothing we can fill.
  for (const auto& part : QProcess::splitCommand(command))
    if (!(part.size() == 2 && part[0] == QLatin1Char('%'))) args << part;
  if (args.isEmpty()) return kAssociationIncomplete;
  QString program = args.takeFirst();
  if (QDir::isAbsolutePath(program)) {
    const QFileInfo info(program);
    // A missing program in an existing folder is "file not found"; if its folder is missing too,
    // it is "path not found".
    if (!info.exists()) return QFileInfo(info.path()).isDir() ? kFileNotFound : kPathNotFound;
    if (info.isDir() || !info.isExecutable()) return kAccessDenied;
  } else {
    // A bare program name is searched for in PATH.
    program = QStandardPaths::findExecutable(program);
    if (program.isEmpty()) return kFileNotFound;
  }
  // Cleared so that a value left by an earlier call is not taken for the reason. If the failed
  // start leaves it at 0, -1 goes out and shows as an unknown error.
  errno = 0;
  // The address goes as one separate argument without a shell, so spaces or quotes in it do not
  // split it.
  if (QProcess::startDetached(program, args << address)) return std::nullopt;
  return errno ? CodeForErrno(errno) : -1;
}

std::optional<int> HyperlinkStatic::OpenWithDesktop(const QString& address) {
  // Accepts what a user would type: a bare host name gains the http scheme.
  const QUrl url = QUrl::fromUserInput(address);
  if (!url.isValid()) return kFileNotFound;
  if (QDesktopServices::openUrl(url)) return std::nullopt;
  const QString configHome = Home("XDG_CONFIG_HOME", QStringLiteral("/.config"));
  const QString dataHome = Home("XDG_DATA_HOME", QStringLiteral("/.local/share"));
  // Order decides, as BrowserCommand stops at its first usable entry: the user's configuration,
  // the system configuration folders, then the application folders, again with the user's first.
  QStringList lists{configHome + QStringLiteral("/mimeapps.list")};
  for (const auto& d : EnvFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
    lists << d + QStringLiteral("/mimeapps.list");
  QStringList apps{dataHome + QStringLiteral("/applications")};
  for (const auto& d : EnvFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
    apps << d + QStringLiteral("/applications");
  for (const auto& a : QStringList(apps)) lists << a + QStringLiteral("/mimeapps.list");
  const QString command = BrowserCommand(lists, apps);
  if (command.isEmpty()) return kNoAssociation;
  return StartBrowser(CutBeforePlaceholder(command), url.toString());
}

}  // namespace fw::ui
