// The start-up check of the data folder: a usable folder gets its tree, an unusable one a message
// that names it.
#include <fstream>

#include "UiTestSupport.h"
#include "core/InstallFolder.h"
#include "ui/dialogs/DataFolderCheck.h"

using namespace fw;

class DataFolderCheckTest : public QObject {
  Q_OBJECT

 private slots:
  // Neither "share" nor anything below it exists yet, so the check has to create the whole chain
  // down to profiles/default, and do so without a message.
  void usableFolderGetsItsTree() {
    test::TempDir dir;
    test::MessageRecorder messages;
    core::SetInstallFolder(dir.path() / "share" / "Fernwright");
    QVERIFY(ui::PrepareDataFolder());
    QVERIFY(std::filesystem::is_directory(dir.path() / "share" / "Fernwright" / "profiles" / "default"));
    QVERIFY(messages.messages.empty());
  }

  void unusableFolderIsNamedInAMessage() {
    test::TempDir dir;
    // A plain file named "share" stops any folder from being made beneath it, whatever the user's
    // rights.
    std::ofstream(dir.path() / "share") << "a file where a folder should be";
    struct Case {
      std::filesystem::path folder;
      QString named;
    } cases[] = {
        {dir.path() / "share" / "Fernwright", QString::fromStdString((dir.path() / "share" / "Fernwright").string())},
        {{}, QStringLiteral("neither XDG_DATA_HOME nor HOME is set")}};
    for (const auto& c : cases) {
      // A new recorder for each case makes the count of one message apply to that case alone.
      test::MessageRecorder messages;
      // The second case passes an empty path, and the message must then name the two environment
      // variables instead of a folder.
      core::SetInstallFolder(c.folder);
      QVERIFY(!ui::PrepareDataFolder());
      QCOMPARE(messages.messages.size(), size_t(1));
      QVERIFY(messages.messages[0].text.startsWith(QStringLiteral("Fernwright cannot write its data folder:")));
      QVERIFY(messages.messages[0].text.contains(c.named));
      QVERIFY(messages.messages[0].text.contains(QStringLiteral("--data DIR")));
      QCOMPARE(messages.messages[0].icon, QMessageBox::Critical);
    }
    // The setting outlasts this test, so the empty path of the last case is replaced.
    core::SetInstallFolder(dir.path());
  }
};

FW_UI_TEST_MAIN(DataFolderCheckTest)
#include "tst_DataFolderCheck.moc"
