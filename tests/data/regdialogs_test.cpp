// Registry values over the platform store, and the Open and Save As dialogs over Prompts.
#include "data/filedialogs.h"
#include "data/globals.h"
#include "data/regstrings.h"
#include "platform/prompts.h"
#include "platform/registry.h"
#include "support/program_state.h"
#include "support/separators.h" // prints QString in failures

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A store in a folder of the test's own, which a test can take away.
class RegistryTest : public ::testing::Test {
  protected:
    // QTemporaryDir creates just the top folder, so "config" does not exist yet and the first
    // successful write has to create it. That gap is also what lets a test put a plain file in the
    // folder's place.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        RegistryStore::setRegistryFile(dir.filePath("config/registry.ini"));
    }
    ProgramStateGuard programState;
    QTemporaryDir dir;
};

// Three ways to miss: no store file yet, a key that exists without the name, and a name that
// exists under another key. The last one shows that values are looked up by key and name together.
TEST_F(RegistryTest, MissingValuesAndKeysReadAsEmpty) {
    EXPECT_TRUE(getRegString(regSettingsKey(), "Port").isEmpty());
    saveRegString(regSettingsKey(), "Speed", "3");
    EXPECT_TRUE(getRegString(regSettingsKey(), "Port").isEmpty());
    EXPECT_TRUE(getRegString("Software\\Nobody\\Settings", "Speed").isEmpty());
}

TEST_F(RegistryTest, WrittenValuesReadBackAsText) {
    const struct {
        const char* key;
        const char* name;
        // Kept as QString, unlike the two names beside it, because one value is decoded from UTF-8
        // and must survive the store as Unicode text.
        QString data;
    } cases[] = {
        {"Software\\Velkora Tuner\\Settings", "Port", "3"},
        {"Software\\Velkora Tuner\\Settings", "CarFile", "/home/u/My cars/Saab 900.par"},
        {"Software\\Velkora Tuner\\Settings", "Refresh", QString::fromUtf8("ä°€")},
        {"Software\\Brand New\\Key\\Path", "ComPort", "COM4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        saveRegString(c.key, c.name, c.data);
        const Value v = getRegString(c.key, c.name);
        EXPECT_TRUE(v.isText());
        EXPECT_EQ(v.toText(), c.data);
    }
    // Overwriting keeps one value.
    saveRegString(regSettingsKey(), "Port", "5");
    EXPECT_EQ(getRegString(regSettingsKey(), "Port").toText(), "5");
}

TEST_F(RegistryTest, AValueStoredWithATerminatingNulReadsTheSame) {
    // The NUL is appended as a QChar because a string literal would end at it. Writing through
    // RegistryStore puts the raw text in the store, so the cut at the first NUL has to happen on
    // reading: "2", NUL, "junk" comes back as "2".
    ASSERT_TRUE(RegistryStore::write(regSettingsKey(), "Port", QString("7") + QChar(0)));
    ASSERT_TRUE(RegistryStore::write(regSettingsKey(), "Speed", QString("2") + QChar(0) + "junk"));
    EXPECT_EQ(getRegString(regSettingsKey(), "Port").toText(), "7");
    EXPECT_EQ(getRegString(regSettingsKey(), "Speed").toText(), "2");
}

TEST_F(RegistryTest, AStoreThatCannotBeWrittenReportsNothing) {
    // With a file named "config" in the way, the folder for registry.ini cannot be made, whatever
    // rights the test runs with. The failed save must neither throw nor prompt, and the later read
    // finds no value.
    QFile blocker(dir.filePath("config"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    ScriptedPrompts prompts;
    EXPECT_NO_THROW(saveRegString(regSettingsKey(), "Port", "3"));
    EXPECT_TRUE(prompts.seen.empty());
    EXPECT_TRUE(getRegString(regSettingsKey(), "Port").isEmpty());
}

// Uses no fixture, so no test folder is set as the store here. The save below therefore writes
// into the folder that XDG_CONFIG_HOME names.
TEST(RegistryStoreLocation, TheStoreLivesInTheUsersConfigurationFolder) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty variable would reduce the prefix below to "/", which every absolute path starts
    // with, and the location check would prove nothing.
    ASSERT_FALSE(config.isEmpty());
    EXPECT_TRUE(RegistryStore::filePath().startsWith(config + "/"));
    saveRegString(regSettingsKey(), "UseSound", "1");
    EXPECT_TRUE(QFile::exists(RegistryStore::filePath()));
    EXPECT_EQ(getRegString(regSettingsKey(), "UseSound").toText(), "1");
}

// ---- Dialogs -------------------------------------------------------------------------------

TEST(NameFilter, FilterTextsBecomeQtNameFilters) {
    // Input alternates description and patterns, separated by bars; output joins the pairs with
    // ";;" and the patterns with blanks. "*.*" becomes "*" because Qt's wildcard would otherwise
    // demand a dot in the name. A missing pattern gives "*", and a trailing bar adds no entry.
    // Patterns in the description are compared without case, and the spelling of the real pattern
    // wins: "(*.TXT)" with "*.txt" gives "(*.txt)".
    const struct {
        QString in, out;
    } cases[] = {
        {"All Files|*.*", "All Files (*)"},
        {"Text Files|*.TXT", "Text Files (*.TXT)"},
        {"TXT Files|*.txt", "TXT Files (*.txt)"},
        {"Maps|*.txt;*.map|All Files|*.*", "Maps (*.txt *.map);;All Files (*)"},
        {"Logs|*.log|", "Logs (*.log)"},
        {"Anything", "Anything (*)"},
        // A description that names its patterns already shows them once, and its "*.*" means
        // every file as the pattern's does; one that names others keeps them beside the real ones.
        {"All Files (*.srec)|*.srec", "All Files (*.srec)"},
        {"All Files (*.par)|*.par", "All Files (*.par)"},
        {"Settings (*.TXT)|*.txt", "Settings (*.txt)"},
        {"All Files (*.*)|*.*", "All Files (*)"},
        {"Maps (*.txt;*.map)|*.txt;*.map", "Maps (*.txt *.map)"},
        {"Maps (*.txt *.map)|*.txt;*.map|All Files (*.*)|*.*", "Maps (*.txt *.map);;All Files (*)"},
        {"Text (*.txt)|*.log", "Text (*.txt) (*.log)"},
        {"Maps (*.txt)|*.txt;*.map", "Maps (*.txt) (*.txt *.map)"},
        {"Size (large)|*.big", "Size (large) (*.big)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qtNameFilter(c.in), c.out) << c.in.toStdString();
}

class DialogTest : public ::testing::Test {
  protected:
    // Opening for writing is enough to create an empty EcuMap.txt; the file closes when f goes out
    // of scope. The tests use it as the file that already exists.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath("EcuMap.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
    ScriptedPrompts prompts;
};

// No answer is queued, so the scripted prompts act as a user who cancels. The count of two shows
// that both dialogs really asked, rather than returning early.
TEST_F(DialogTest, CancellingEitherDialogGivesEmptyText) {
    EXPECT_EQ(openFileDialog(dir.path(), "All Files|*.*", "*.*"), "");
    EXPECT_EQ(saveFileDialog(dir.path(), "EcuMap.txt", "TXT Files|*.txt", "*.txt"), "");
    ASSERT_EQ(prompts.seen.size(), 2u);
}

TEST_F(DialogTest, OpenAsksInTheInitialFolderAndReturnsAnExistingFile) {
    const QString chosen = dir.filePath("EcuMap.txt");
    prompts.pushText(chosen);
    EXPECT_EQ(openFileDialog(dir.path(), "Text Files|*.TXT", "*.TXT"), chosen);
    ASSERT_EQ(prompts.seen.size(), 1u);
    const PromptRequest& r = prompts.seen[0];
    EXPECT_EQ(r.kind, PromptKind::OpenFile);
    EXPECT_EQ(r.text, "Open");
    // Open passes the bare folder as the default, whereas Save As passes the folder joined with
    // the proposed name.
    EXPECT_EQ(r.defaultText, dir.path());
    EXPECT_EQ(r.filter, "Text Files (*.TXT)");
}

TEST_F(DialogTest, OpenNeverReturnsAFileThatDoesNotExist) {
    // Queued answers are used in order: the first call gets the missing file, the second the
    // folder. Both must come back as empty text, the same result as a cancel.
    prompts.pushText(dir.filePath("nothing.txt"));
    prompts.pushText(dir.path()); // a folder is not a file either
    EXPECT_EQ(openFileDialog(dir.path(), "All Files|*.*", "*.*"), "");
    EXPECT_EQ(openFileDialog(dir.path(), "All Files|*.*", "*.*"), "");
}

TEST_F(DialogTest, SaveProposesTheNameAndTakesAnExistingFileWithoutAQuestion) {
    const QString chosen = dir.filePath("EcuMap.txt");
    prompts.pushText(chosen);
    EXPECT_EQ(saveFileDialog(dir.path(), "EcuMap.txt", "TXT Files|*.txt", "*.txt"), chosen);
    // One request in all, although the chosen file exists: a second one would be an overwrite
    // question.
    ASSERT_EQ(prompts.seen.size(), 1u);
    const PromptRequest& r = prompts.seen[0];
    EXPECT_EQ(r.kind, PromptKind::SaveFile);
    EXPECT_EQ(r.text, "Save As");
    EXPECT_EQ(r.defaultText, QDir(dir.path()).filePath("EcuMap.txt"));
    EXPECT_EQ(r.filter, "TXT Files (*.txt)");
}

// The target itself may be new, but its folder must exist. new.txt passes because the test folder
// is there; the nested path is turned into empty text.
TEST_F(DialogTest, SaveNeedsAnExistingFolder) {
    prompts.pushText(dir.filePath("new.txt"));
    prompts.pushText(dir.filePath("no/such/folder/new.txt"));
    EXPECT_EQ(saveFileDialog(dir.path(), "EcuMap.txt", "TXT Files|*.txt", "*.txt"), dir.filePath("new.txt"));
    EXPECT_EQ(saveFileDialog(dir.path(), "EcuMap.txt", "TXT Files|*.txt", "*.txt"), "");
}

// The widget dialog the program shows lists names without regard to case.
TEST_F(DialogTest, AnUpperCasePatternListsALowerCaseName) {
    // The counterexample: without a file that the filter must hide, a filter that lets everything
    // through would pass too.
    QFile other(dir.filePath("notes.dat"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    QFileDialog dialog(nullptr, "Open", dir.path(), qtNameFilter("Text Files|*.TXT"));
    // The model searched for below belongs to Qt's own widget dialog; a native dialog would not
    // list its files through it.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QEventLoop loop;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &loop, [&](const QString& path) {
        // The model can report other folders too, so the loop ends just for the test's folder.
        // Comparing QDir objects rather than strings tolerates different spellings of one path.
        if (QDir(path) == QDir(dir.path())) loop.quit();
    });
    // If the folder is never reported, the loop still ends after 20 seconds and the checks on the
    // listed names decide, instead of the test hanging.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit); // a guard, not a timing
    dialog.show();
    loop.exec();
    // Let the model apply its filter to what it loaded.
    QCoreApplication::processEvents();

    const QModelIndex root = model->index(dir.path());
    QStringList listed;
    for (int row = 0; row < model->rowCount(root); ++row)
        listed << model->index(row, 0, root).data().toString();
    EXPECT_TRUE(listed.contains("EcuMap.txt")) << listed.join(", ").toStdString();
    EXPECT_FALSE(listed.contains("notes.dat")) << listed.join(", ").toStdString();
    dialog.hide();
}

} // namespace
