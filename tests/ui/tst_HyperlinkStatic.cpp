// The link label: text and address, colours, the failure message for listed and unlisted codes,
// the visited colour after a successful open, the browser fallback's pieces, and the About box with
// its address to copy when no browser opens it.
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "UiTestSupport.h"
#include "core/AccountsList.h"
#include "core/InstallFolder.h"
#include "trading/TradeTable.h"
#include "ui/frame/ToolsCommands.h"
#include "ui/frame/CMainFrame.h"
#include "ui/widgets/HyperlinkStatic.h"

using namespace fw;
using ui::HyperlinkStatic;

namespace {
// QVERIFY returns only from this helper, so a failed open marks the test as failed while the
// caller carries on. The destructor of the QFile flushes and closes the file, so the whole text is
// on disk when the call returns; the browser test relies on that when it runs a script written
// here.
void WriteFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(text);
}
}  // namespace

class HyperlinkStaticTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs after every test function. The opener is static and the tests' lambdas capture locals by
  // reference, so one left installed would refer to variables that no longer exist.
  void cleanup() { HyperlinkStatic::SetOpener(nullptr); }

  void textAndAddressFillEachOther() {
    HyperlinkStatic noAddress(QStringLiteral("www.a.example"), QString());
    QCOMPARE(noAddress.Address(), QStringLiteral("www.a.example"));
    HyperlinkStatic noText(QString(), QStringLiteral("https://b.example/"));
    QCOMPARE(noText.text(), QStringLiteral("https://b.example/"));
    HyperlinkStatic both(QStringLiteral("Home"), QStringLiteral("https://c.example/"));
    QCOMPARE(both.text(), QStringLiteral("Home"));
    QCOMPARE(both.Address(), QStringLiteral("https://c.example/"));
    QVERIFY(both.font().underline());
    QCOMPARE(both.TextColour(), QColor(0, 0, 238));
    // Auto-size: the text's extent plus the frame, anchored at the right edge for right-aligned text.
    const QSize extent = both.fontMetrics().size(Qt::TextSingleLine, both.text());
    // Taken while the label has its automatic size, to compare with the size it must return to
    // after the fixed 200 by 40.
    const int textWidth = extent.width();
    QCOMPARE(both.size(), extent);
    both.SetAutoSize(false);
    both.setAlignment(Qt::AlignRight);
    both.setFixedSize(200, 40);
    both.move(10, 10);
    both.SetAutoSize(true);
    QCOMPARE(both.width(), textWidth);
    // QRect::right() is x + width - 1, so the box from x = 10 with width 200 ends at 10 + 200 - 1
    // = 209. Shrinking has to move the left edge and leave this one.
    QCOMPARE(both.geometry().right(), 209);
    QCOMPARE(both.y(), 10);
  }

  // Vertically auto-size keeps the top, even with the label's default (vertically centred)
  // alignment; only the centre-image style keeps the centre.
  void autoSizeKeepsTheTopUnlessCentreImage() {
    // Each pass starts from the same box of 60 high at y = 20, so only the centre-image style can
    // explain a different top.
    for (bool centre : {false, true}) {
      HyperlinkStatic link(QStringLiteral("Home"), QStringLiteral("https://c.example/"));
      QVERIFY(link.alignment() & Qt::AlignVCenter);
      link.SetCentreImage(centre);
      link.SetAutoSize(false);
      link.setFixedSize(200, 60);
      link.move(10, 20);
      link.SetAutoSize(true);
      const int height = link.fontMetrics().size(Qt::TextSingleLine, link.text()).height();
      QCOMPARE(link.height(), height);
      // QRect::center() rounds down: the rows 20 to 79 give (20 + 79) / 2 = 49. A text 16 high
      // would then start at 49 - 8 = 41 with the style, and at 20 without it.
      QCOMPARE(link.y(), centre ? QRect(10, 20, 200, 60).center().y() - height / 2 : 20);
      QCOMPARE(link.x(), 10);
    }
  }

  void clickOpensAndTurnsVisited() {
    test::MessageRecorder messages;
    QStringList opened;
    // An opener returns no value for success and a code for failure.
    HyperlinkStatic::SetOpener([&](const QString& a) -> std::optional<int> {
      opened << a;
      return std::nullopt;
    });
    HyperlinkStatic link(QStringLiteral("www.d.example"), QString());
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton);
    // Comparing the whole list also proves that one click opens the address only once.
    QCOMPARE(opened, QStringList{QStringLiteral("www.d.example")});
    QVERIFY(link.Visited());
    QCOMPARE(link.TextColour(), QColor(85, 26, 139));
    // The painted pixels follow: some text pixel is in the visited colour.
    const QImage image = link.grab().toImage();
    // Smoothed glyph edges blend with the background, so only a pixel that the text covers fully
    // can equal the colour exactly. One such pixel is enough, and both loops stop there.
    bool visitedPixel = false;
    for (int y = 0; y < image.height() && !visitedPixel; ++y)
      for (int x = 0; x < image.width() && !visitedPixel; ++x)
        visitedPixel = image.pixelColor(x, y) == QColor(85, 26, 139);
    QVERIFY(visitedPixel);
    QVERIFY(messages.messages.empty());
  }

  void failureShowsTheReason() {
    struct Case {
      int code;
      QString reason;
    };
    // The first three codes have their own text; -5 and 1234 are not listed and get the general
    // text with the number in it. The comparison is exact, so the space that ends the text for 26
    // counts.
    const Case cases[] = {
        {31, QStringLiteral("There is no application associated\nwith the given filename extension.")},
        {0, QStringLiteral("The operating system is out\nof memory or resources.")},
        {26, QStringLiteral("A sharing violation occurred. ")},
        {-5, QStringLiteral("Unknown Error (-5) occurred.")},
        {1234, QStringLiteral("Unknown Error (1234) occurred.")},
    };
    for (const auto& c : cases) {
      // A new recorder for each case, so that the count of one and messages[0] belong to this code
      // alone.
      test::MessageRecorder messages;
      HyperlinkStatic::SetOpener([&](const QString&) -> std::optional<int> { return c.code; });
      HyperlinkStatic link(QStringLiteral("www.e.example"), QString());
      link.show();
      QTest::mouseClick(&link, Qt::LeftButton);
      QCOMPARE(messages.messages.size(), size_t(1));
      QCOMPARE(messages.messages[0].text, QStringLiteral("Unable to open hyperlink:\n\n") + c.reason);
      QCOMPARE(messages.messages[0].icon, QMessageBox::Warning);
      QVERIFY(!link.Visited());
      QCOMPARE(link.TextColour(), QColor(0, 0, 238));
    }
  }

  void errnoMapsOntoTheTable() {
    // Errors without an entry come back negated, which keeps them apart from the table's codes.
    // EIO is 5 on Linux, for example, and unnegated it would read as the code that EACCES maps to.
    const std::pair<int, int> cases[] = {{ENOENT, 2},   {ENOTDIR, 3}, {EACCES, 5}, {ENOMEM, 8},    {ENOEXEC, 11},
                                         {ETXTBSY, 26}, {EAGAIN, 0},  {EIO, -EIO}, {EPIPE, -EPIPE}};
    for (const auto& [error, code] : cases) QCOMPARE(HyperlinkStatic::CodeForErrno(error), code);
  }

  void commandIsCutBeforeThePlaceholder() {
    // The whole argument holding the placeholder goes, with everything after it: "--url=%u
    // --private" leaves just "browse". Quotes round a program path with spaces must survive, or
    // the path would later split into two words.
    const std::pair<const char*, const char*> cases[] = {
        {"firefox-esr %u", "firefox-esr"},
        {"chromium --new-window %U", "chromium --new-window"},
        {"\"/opt/My Browser/browse\" \"%u\"", "\"/opt/My Browser/browse\""},
        {"browse --url=%u --private", "browse"},
        {"browse --private", "browse --private"},
        {"%u", ""},
    };
    for (const auto& [in, out] : cases)
      QCOMPARE(HyperlinkStatic::CutBeforePlaceholder(QString::fromUtf8(in)), QString::fromUtf8(out));
  }

  void browserEntryIsFoundAndStarted() {
    QTemporaryDir dir;
    const QString apps1 = dir.path() + QStringLiteral("/apps1"), apps2 = dir.path() + QStringLiteral("/apps2");
    QVERIFY(QDir().mkpath(apps1) && QDir().mkpath(apps2));
    // This list has the right section but no entry for http, so the search must go on to the next
    // list.
    WriteFile(dir.path() + QStringLiteral("/empty.list"), "[Default Applications]\ntext/html=other.desktop\n");
    // Two wrong turns: an entry outside the default section, and a first choice whose desktop file
    // is in neither folder. The search must pass both and reach web.desktop.
    WriteFile(dir.path() + QStringLiteral("/mimeapps.list"),
              "[Added Associations]\nx-scheme-handler/http=wrong.desktop\n"
              "[Default Applications]\nx-scheme-handler/http=missing.desktop;web.desktop;\n");
    // Only the Exec line under [Desktop Entry] counts; the sections before and after it hold
    // others to catch a reader that ignores section names.
    WriteFile(apps2 + QStringLiteral("/web.desktop"),
              "[Other]\nExec=wrong\n[Desktop Entry]\nName=Web\nExec=web-browser --new %U\n"
              "[Desktop Action new]\nExec=never %u\n");
    const QStringList lists{dir.path() + QStringLiteral("/empty.list"), dir.path() + QStringLiteral("/mimeapps.list")};
    QCOMPARE(HyperlinkStatic::BrowserCommand(lists, {apps1, apps2}), QStringLiteral("web-browser --new %U"));
    QCOMPARE(HyperlinkStatic::BrowserCommand({dir.path() + QStringLiteral("/empty.list")}, {apps1, apps2}), QString());

    // Starting: a missing program, a missing folder, a file that may not run, then a real start.
    const QString url = QStringLiteral("http://f.example/");
    QCOMPARE(HyperlinkStatic::StartBrowser(QStringLiteral("no-such-browser-here"), url), std::optional<int>(2));
    QCOMPARE(HyperlinkStatic::StartBrowser(dir.path() + QStringLiteral("/apps1/missing"), url), std::optional<int>(2));
    // The system reports ENOENT both for a missing file and for a missing folder on the way to it,
    // so telling 3 from 2 takes a separate look at the folder.
    QCOMPARE(HyperlinkStatic::StartBrowser(dir.path() + QStringLiteral("/nope/missing"), url), std::optional<int>(3));
    QCOMPARE(HyperlinkStatic::StartBrowser(apps2 + QStringLiteral("/web.desktop"), url), std::optional<int>(5));
    QCOMPARE(HyperlinkStatic::StartBrowser(QString(), url), std::optional<int>(27));
    const QString marker = dir.path() + QStringLiteral("/started");
    const QString script = dir.path() + QStringLiteral("/browser.sh");
    // The script writes its second argument to the file named by its first. The marker path comes
    // from the command and the address must be added after it, so the file's content shows both
    // the splitting and the order.
    WriteFile(script, "#!/bin/sh\nprintf '%s' \"$2\" > \"$1\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
    QCOMPARE(HyperlinkStatic::StartBrowser(script + QLatin1Char(' ') + marker, url), std::optional<int>());
    // The script runs on its own after StartBrowser returns, hence the polling. The shell creates
    // the file before printf fills it, so existence alone could be seen too early; the 17
    // characters of the address must be there.
    QTRY_VERIFY(QFile::exists(marker) && QFileInfo(marker).size() == url.size());
  }

  void aboutBoxAddressIsALink() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "about");
    core::AccountsList accounts;
    trading::TradeTable trades(*db);
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    ui::ToolsCommands app(frame, accounts);
    app.OnCommand(ui::kCmdAbout);
    // OnCommand has returned with the box still open, so the box does not block its caller.
    QVERIFY(app.AboutBox());
    auto* link = app.AboutBox()->findChild<HyperlinkStatic*>(QStringLiteral("aboutLink"));
    QVERIFY(link);
    QCOMPARE(link->Address(), link->text());
    QVERIFY(link->text().contains(QStringLiteral("brightmoor")));
  }

  // No browser: the message stays, and the About box then offers the address to copy.
  void aboutBoxOffersTheAddressWhenItCannotOpen() {
    auto db = test::MakeDatabase(core::ProfilesFolder() / "aboutfail");
    core::AccountsList accounts;
    trading::TradeTable trades(*db);
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    ui::ToolsCommands app(frame, accounts);
    app.OnCommand(ui::kCmdAbout);
    QDialog* about = app.AboutBox();
    QVERIFY(about);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    auto* link = about->findChild<HyperlinkStatic*>(QStringLiteral("aboutLink"));
    // The field must not exist yet, or finding it after the failed click would prove nothing.
    QVERIFY(!about->findChild<QLineEdit*>(QStringLiteral("aboutAddress")));
    test::MessageRecorder messages;
    HyperlinkStatic::SetOpener([](const QString&) -> std::optional<int> { return 31; });
    QTest::mouseClick(link, Qt::LeftButton);
    HyperlinkStatic::SetOpener({});
    QCOMPARE(messages.messages.size(), size_t(1));
    QVERIFY(messages.messages[0].text.startsWith(QStringLiteral("Unable to open hyperlink:\n\n")));
    auto* field = about->findChild<QLineEdit*>(QStringLiteral("aboutAddress"));
    QVERIFY(field);
    QCOMPARE(field->text(), link->Address());
    QVERIFY(field->isReadOnly());
    // Emptied first, so that the address found afterwards can only come from the copy button.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("copyAddress")), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), link->Address());
    // A second failure adds no second field.
    HyperlinkStatic::SetOpener([](const QString&) -> std::optional<int> { return 31; });
    QTest::mouseClick(link, Qt::LeftButton);
    HyperlinkStatic::SetOpener({});
    QCOMPARE(about->findChildren<QLineEdit*>(QStringLiteral("aboutAddress")).size(), qsizetype(1));
  }
};

FW_UI_TEST_MAIN(HyperlinkStaticTest)
#include "tst_HyperlinkStatic.moc"
