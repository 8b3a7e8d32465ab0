// The injector rescaling dialog: its controls, the sizes it remembers in Settings.ini and the
// globals, the rescaled cells of the attached editor or of the shared fuel array, and the sizes
// it refuses.
#include "basic/numbers.h"
#include "data/globals.h"
#include "data/inifile.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmInjScale.h"
#include "platform/flexgrid.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

QString settingsFile() {
    return QDir(programFolder()).filePath("Settings.ini");
}

QString sectionLine(const QString& section) {
    int16_t status = 0;
    const QStringList lines = readIniSection(settingsFile(), section, status);
    return status == iniSectionFound && lines.size() == 1 ? lines[0] : QStringLiteral("<missing>");
}

class InjScaleTest : public SeparatorTest {
  protected:
    InjScaleTest() {
        editor = std::make_unique<frmBaseMap2>();
        editor->setMapParameters("Fuel1 map", 0, 2, 32, 32, 0.001);
        QFile::remove(settingsFile());
    }
    ~InjScaleTest() override { unloadInjScale(); }

    void change(const char* oldSize, const char* newSize) {
        injScaleDialog().txtInjectorOld->setText(QString::fromLatin1(oldSize));
        injScaleDialog().txtInjectorNew->setText(QString::fromLatin1(newSize));
        injScaleDialog().btnInjectorChange->click();
    }

    ProgramStateGuard programState;
    ScriptedPrompts prompts;
    std::unique_ptr<frmBaseMap2> editor;
};
INSTANTIATE_FOR_BOTH_SEPARATORS(InjScaleTest);

TEST_P(InjScaleTest, TheDialogShowsTheRememberedSizes) {
    oldInjectorSize = 450;
    newInjectorSize = 550.5f;
    frmInjScale& dialog = injScaleDialog();
    EXPECT_EQ(dialog.windowTitle(), "Injection map rescaling");
    EXPECT_EQ(dialog.lblInjectorOld->text(), "Old injector                              ccc");
    EXPECT_EQ(dialog.lblInjectorNew->text(), "New injector                            ccc");
    EXPECT_EQ(dialog.FrameInjector->title(), "Injector size scaling");
    EXPECT_EQ(dialog.FramePressure->title(), "Fuel pressure scaling");
    EXPECT_TRUE(dialog.FramePressure->children().isEmpty());
    EXPECT_EQ(dialog.btnInjectorChange->text(), "Change");
    EXPECT_EQ(dialog.txtInjectorOld->text(), "450");
    EXPECT_EQ(dialog.txtInjectorNew->text(), numberText(550.5f));
}

TEST_P(InjScaleTest, InjScaleShowsTheDialogForItsEditor) {
    editor->btnInjScale->click();
    EXPECT_TRUE(injScaleDialog().isVisible());
    EXPECT_FALSE(injScaleDialog().isModal());
    EXPECT_EQ(injScaleDialog().map(), editor.get());
}

TEST_P(InjScaleTest, ChangeScalesEveryCellByOldOverNew) {
    struct Case {
        const char *oldSize, *newSize;
        int32_t raw, scaled;
        const char *oldStored, *newStored;
    };
    const Case cases[] = {
        {"500", "600", 6000, 5000, "500", "600"},
        {"500", "600", 1001, 834, "500", "600"},
        // Rounded down from a fraction of one half and more too: 835.83, 1501.5.
        {"500", "600", 1003, 835, "500", "600"},
        {"600", "400", 1001, 1501, "600", "400"},
        {"600", "300", 20000, 35000, "600", "300"},
        {"600", "300", 1234, 2468, "600", "300"},
        {"450.7", "600", 6000, 4507, "450", "600"},
        {" 550cc", "550", 777, 777, "550", "550"},
    };
    for (const Case& c : cases) {
        editor->MapItemValue(0, c.raw);
        editor->MapItemValue(1023, c.raw);
        injScaleDialog().setMap(editor.get());
        change(c.oldSize, c.newSize);
        EXPECT_EQ(editor->getMapItemValue(0), c.scaled) << c.oldSize << "/" << c.newSize << " " << c.raw;
        EXPECT_EQ(editor->getMapItemValue(1023), c.scaled);
        EXPECT_EQ(sectionLine("OldInjector"), c.oldStored);
        EXPECT_EQ(sectionLine("NewInjector"), c.newStored);
        EXPECT_EQ(oldInjectorSize, QString::fromLatin1(c.oldStored).toFloat());
        EXPECT_EQ(newInjectorSize, QString::fromLatin1(c.newStored).toFloat());
    }
    EXPECT_TRUE(prompts.seen.empty());
}

TEST_P(InjScaleTest, ChangeRecomputesTheVe) {
    editor->txtInjSize->setText("550");
    editor->txtEngSize->setText("2000");
    editor->MapItemValue(3 * 32, 6000);
    injScaleDialog().setMap(editor.get());
    change("500", "600");
    EXPECT_EQ(editor->mapData().veValues.at(0, 3).toDouble(), 95.4);
    EXPECT_EQ(editor->fg->TextMatrix(4, 1), numberText(5.0));
}

TEST_P(InjScaleTest, SizesThatCannotBeStoredChangeNothing) {
    const char* const refused[][2] = {{"500", "0"},    {"500", "abc"},   {"500", ""},     {"0.5", "600"},
                                      {"-500", "600"}, {"40000", "600"}, {"500", "32768"}};
    writeBytes(settingsFile(), "[OldInjector]\r\n450\r\n[NewInjector]\r\n550\r\n");
    const QByteArray before = fileBytes(settingsFile());
    oldInjectorSize = 450;
    newInjectorSize = 550;
    editor->MapItemValue(7, 6000);
    injScaleDialog().setMap(editor.get());
    for (const auto& sizes : refused) {
        prompts.seen.clear();
        change(sizes[0], sizes[1]);
        ASSERT_EQ(prompts.seen.size(), 1u) << sizes[0] << "/" << sizes[1];
        EXPECT_EQ(prompts.seen[0].text, injectorSizeRangeText);
        EXPECT_EQ(fileBytes(settingsFile()), before);
        EXPECT_EQ(oldInjectorSize, 450);
        EXPECT_EQ(newInjectorSize, 550);
        EXPECT_EQ(editor->getMapItemValue(7), 6000);
    }
    // The largest storable sizes are taken.
    change("32767", "32767");
    EXPECT_EQ(sectionLine("OldInjector"), "32767");
    EXPECT_EQ(editor->getMapItemValue(7), 6000);
}

TEST_P(InjScaleTest, WithoutAnEditorTheSharedFuelArrayIsScaled) {
    mapSize = 160;
    fuelMapOut[0] = 20000;
    fuelMapOut[159] = 1001;
    fuelMapOut[160] = 1000;
    change("600", "300");
    EXPECT_EQ(fuelMapOut[0], 25000);
    EXPECT_EQ(fuelMapOut[159], 2002);
    EXPECT_EQ(fuelMapOut[160], 1000);
    EXPECT_EQ(editor->getMapItemValue(0), 0);
    // Rounded down, from a fraction of one half and more too: 835.83, 1501.5.
    fuelMapOut[0] = 1003;
    change("500", "600");
    EXPECT_EQ(fuelMapOut[0], 835);
    fuelMapOut[0] = 1001;
    change("600", "400");
    EXPECT_EQ(fuelMapOut[0], 1501);
}

// "Change" that Settings.ini does not take (a disk that takes the first size but not the second,
// a full disk, a folder in the file's place, which fails for the superuser too) is said with the
// file and why, and changes nothing: the file keeps its bytes, the sizes in memory and the cells
// theirs.
TEST_P(InjScaleTest, AChangeTheFileDoesNotTakeIsSaidAndChangesNothing) {
    // As the dialog writes it: the new sizes have one digit more each.
    const QByteArray before = "[OldInjector]\r\n450\r\n\r\n[NewInjector]\r\n550\r\n";
    struct Case {
        const char* name;
        rlim_t diskLimit; // files may grow no larger than this (0: no limit)
        bool folder;      // a folder stands where the file was
    };
    const Case cases[] = {
        {"the first size fits, the second does not", rlim_t(before.size() + 1), false},
        {"a full disk", rlim_t(before.size()), false},
        {"a folder in the file's place", 0, true},
    };
    // Taken once: the program folder seeds a missing Settings.ini whenever it is asked for.
    const QString file = settingsFile();
    const QString start =
        "The injector sizes could not be written to " + QDir::toNativeSeparators(file) + " (";
    const QString end = "); nothing was changed.";
    oldInjectorSize = 450;
    newInjectorSize = 550;
    editor->MapItemValue(7, 6000);
    injScaleDialog().setMap(editor.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.seen.clear();
        QFile::remove(file);
        if (c.folder)
            ASSERT_TRUE(QDir().mkdir(file));
        else
            writeBytes(file, before);
        {
            std::optional<FileSizeLimit> disk;
            if (c.diskLimit) disk.emplace(c.diskLimit);
            change("4500", "5500");
        }
        ASSERT_EQ(prompts.seen.size(), 1u);
        const QString said = prompts.seen[0].text;
        EXPECT_TRUE(said.startsWith(start) && said.endsWith(end) && said.size() > start.size() + end.size())
            << said.toStdString();
        if (c.folder) {
            EXPECT_TRUE(QDir(file).isEmpty());
            EXPECT_TRUE(QDir().rmdir(file));
        } else {
            EXPECT_EQ(fileBytes(file), before);
        }
        EXPECT_EQ(oldInjectorSize, 450);
        EXPECT_EQ(newInjectorSize, 550);
        EXPECT_EQ(editor->getMapItemValue(7), 6000);
    }

    // With room on the disk both sizes go in, in one write.
    writeBytes(file, before);
    prompts.seen.clear();
    change("4500", "5500");
    EXPECT_TRUE(prompts.seen.empty());
    EXPECT_EQ(fileBytes(file), QByteArray("[OldInjector]\r\n4500\r\n\r\n[NewInjector]\r\n5500\r\n"));
    EXPECT_EQ(oldInjectorSize, 4500);
    EXPECT_EQ(editor->getMapItemValue(7), 4909);
}

// Opened for an editor that has been closed since, the dialog neither rescales the large
// windows' fuel array in its place nor stores the sizes.
TEST_P(InjScaleTest, ChangeForAClosedEditorIsRefused) {
    writeBytes(settingsFile(), "[OldInjector]\r\n450\r\n[NewInjector]\r\n550\r\n");
    const QByteArray before = fileBytes(settingsFile());
    mapSize = 160;
    fuelMapOut[0] = 6000;
    injScaleDialog().setMap(editor.get());
    editor.reset();
    EXPECT_EQ(injScaleDialog().map(), nullptr);
    change("500", "600");
    ASSERT_EQ(prompts.seen.size(), 1u);
    EXPECT_EQ(prompts.seen[0].text, injScaleEditorGoneText);
    EXPECT_EQ(fuelMapOut[0], 6000);
    EXPECT_EQ(fileBytes(settingsFile()), before);
    EXPECT_EQ(oldInjectorSize, 450);
    EXPECT_EQ(newInjectorSize, 550);

    // Opened again for the large windows, it rescales their fuel array.
    injScaleDialog().setMap(nullptr);
    change("500", "600");
    EXPECT_EQ(fuelMapOut[0], 5000);
}

} // namespace
