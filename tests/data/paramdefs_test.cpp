// Live-value channel definitions: loading with defaults and the one message, numbers of either
// separator, injector sizes, saving one definition, and whole round trips.
#include "basic/numbers.h"
#include "data/globals.h"
#include "data/inifile.h"
#include "data/paramdefs.h"
#include "platform/prompts.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// A definition in the order of its five file lines.
parameterRecord definition(const QString& name, const QString& description, double scale, double offset,
                           double warning) {
    // Only the five fields that a section stores are set here. A test that cares about value or
    // raw, which are not saved, sets them itself after this call.
    parameterRecord r;
    r.name = name;
    r.description = description;
    r.scale = scale;
    r.offset = offset;
    r.warning = warning;
    return r;
}

// The shared ground of the tests: a temporary folder that stands for the program's data folder,
// global tables cleared beforehand, and a record of the messages shown. Files are built as text in
// which one Latin-1 character stands for one byte, so a test can place exact bytes. Tests that
// loop over cases clear prompts.seen, the globals or the file themselves where an earlier case
// would show through, because SetUp runs once per test and not once per case.
class DefinitionsTest : public SeparatorTest {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to write
        // below an invalid folder path.
        ASSERT_TRUE(dir.isValid());
        clearGlobals();
        detectDecimalSeparator();
    }

    QString file(const QString& name = parameterSettingsFileName) const { return dir.filePath(name); }
    // Opened without QIODevice::Text, so "\r\n" reaches the disk as it stands. Characters beyond
    // Latin-1 would be lost in toLatin1; tests that need them pass UTF-8 bytes widened to Latin-1
    // or write a QByteArray themselves. The assertion leaves this helper alone, not the calling
    // test.
    void writeFile(const QString& text, const QString& name = parameterSettingsFileName) const {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toLatin1());
    }
    // The counterpart of writeFile: each byte becomes one character, so toLatin1 on the result
    // gives back the file's exact bytes. A file that cannot be opened gives a marker text rather
    // than an empty string, which keeps it apart from an empty file.
    QString readFile(const QString& name = parameterSettingsFileName) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString("<missing>");
    }
    // Sections Par<first> .. Par<last> with distinct definitions.
    static QString sections(int first, int last) {
        // Six lines a section with no blank line between them; the line numbers expected in
        // messages rest on this. For i = 5 the lines are [Par5], ch5, desc 5, 0.5 (or 0,5 under a
        // comma locale), -5 and 1005. The first arg call fills all three %1 at once, and the later
        // calls fill %2 to %4.
        QString text;
        for (int i = first; i <= last; ++i)
            text += QString("[Par%1]\r\nch%1\r\ndesc %1\r\n%2\r\n%3\r\n%4\r\n")
                        .arg(i)
                        .arg(local("0.5"))
                        .arg(-i)
                        .arg(1000 + i);
        return text;
    }
    // Must match what sections() writes for the same i. The numbers are whole or 0.5, which a
    // double holds exactly, so plain equality is enough.
    static void expectFromFile(int i) {
        const parameterRecord& r = parameterTable[i];
        EXPECT_EQ(r.name, QString("ch%1").arg(i));
        EXPECT_EQ(r.description, QString("desc %1").arg(i));
        EXPECT_EQ(r.scale, 0.5);
        EXPECT_EQ(r.offset, -i);
        EXPECT_EQ(r.warning, 1000 + i);
    }
    // The default numbers under the texts the file gave.
    static void expectDefaultNumbersNamed(int i, const QString& name, const QString& description) {
        // Serves damaged definitions: the texts survive, but scale, offset and warning fall back
        // together, even if just one of the three was unreadable.
        const parameterRecord& r = parameterTable[i];
        EXPECT_EQ(r.name, name);
        EXPECT_EQ(r.description, description);
        EXPECT_EQ(r.scale, 1);
        EXPECT_EQ(r.offset, 0);
        EXPECT_EQ(r.warning, 9999);
    }
    // The definition a channel takes when the file gives it no section: a name made from its
    // index, no description, and numbers that leave a raw value unchanged, as (raw + 0) * 1.
    static void expectDefault(int i) {
        const parameterRecord& r = parameterTable[i];
        EXPECT_EQ(r.name, QString("name_%1").arg(i));
        EXPECT_EQ(r.description, "");
        EXPECT_EQ(r.scale, 1);
        EXPECT_EQ(r.offset, 0);
        EXPECT_EQ(r.warning, 9999);
    }

    // Members are destroyed in reverse order, so prompts and the folder are gone before
    // programState ends.
    ProgramStateGuard programState;
    QTemporaryDir dir;
    ScriptedPrompts prompts;
};

TEST_P(DefinitionsTest, NoFileShowsOneMessageAndGivesDefaults) {
    loadParameterSettings(dir.path());
    // Settings.ini is missing here too, yet the count stays at one: falling back to the default
    // injector sizes brings no message.
    ASSERT_EQ(prompts.seen.size(), 1u);
    const PromptRequest& m = prompts.seen[0];
    EXPECT_EQ(m.kind, PromptKind::Message);
    EXPECT_EQ(m.text, "Settings_par.ini file not found.\r\n\r\nUsing default parameter settings");
    EXPECT_EQ(m.title, "Velkora Tuner");
    EXPECT_EQ(m.buttons, MsgButtons::OK);
    // Defaults go to channels 0 to 49. The table has one more record, index 50, which has no
    // default and stays as clearGlobals left it.
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        expectDefault(i);
    }
    EXPECT_EQ(parameterTable[50], parameterRecord{}); // never defined
    EXPECT_FLOAT_EQ(oldInjectorSize, 450);
    EXPECT_FLOAT_EQ(newInjectorSize, 550);
}

// Settings_par.ini as an editor saves it, in UTF-8 behind a byte-order mark before "[Par0]",
// gives its definitions, not the defaults: channel 5's raw 40 reads as the file's scale makes it,
// 80, and its Finnish names read as written. So does a Settings.ini saved that way give its
// injector sizes.
TEST_P(DefinitionsTest, FilesWithAByteOrderMarkGiveTheirDefinitions) {
    // The three bytes are held as three Latin-1 characters, which writeFile turns back into the
    // same bytes.
    const QString byteOrderMark = QString::fromLatin1("\xEF\xBB\xBF");
    QString text = sections(0, 49);
    // The header and the warning line are left out of the match, so channel 5 keeps its 1005 while
    // its other four lines are exchanged.
    const QString channel5 = QString("ch5\r\ndesc 5\r\n%1\r\n-5\r\n").arg(local("0.5"));
    // Without a match the replace below would change nothing and the test would run on an unedited
    // file.
    ASSERT_TRUE(text.contains(channel5));
    // The file's bytes as UTF-8, each byte one Latin-1 character for writeFile.
    text.replace(channel5, QString::fromLatin1(QString("Vesi °C\r\nVeden lämpö\r\n2\r\n0\r\n").toUtf8()));
    writeFile(byteOrderMark + text);
    writeFile(byteOrderMark + "[OldInjector]\r\n480.5\r\n[NewInjector]\r\n600\r\n", injectorSettingsFileName);
    loadParameterSettings(dir.path());
    EXPECT_TRUE(prompts.seen.empty());
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        if (i != 5) expectFromFile(i);
    }
    const parameterRecord& defined = parameterTable[5];
    EXPECT_EQ(defined.name, "Vesi °C");
    EXPECT_EQ(defined.description, "Veden lämpö");
    // Worked through: (40 + 0) * 2 = 80. The definition that sections() writes would give (40 - 5)
    // * 0.5 = 17.5 and the default one 40, so 80 can come from the edited lines alone.
    EXPECT_EQ((40 + defined.offset) * defined.scale, 80);
    EXPECT_FLOAT_EQ(oldInjectorSize, 480.5);
    EXPECT_FLOAT_EQ(newInjectorSize, 600);
}

// A file that is there but gives no first section is not said to be missing: the message says
// what was found, and every channel takes the default definition as when there is no file.
TEST_P(DefinitionsTest, AFileWithoutAFirstSectionIsNotCalledMissing) {
    const QString withoutPar0 = parameterSettingsWithoutSectionText(0);
    // The wording is checked once against the literal text, so the cases here and the gap test can
    // use the function's result.
    EXPECT_EQ(
        withoutPar0,
        "Settings_par.ini was read but holds no [Par0] section.\r\n\r\nUsing default parameter settings");
    // All 50 sections are present in this text, so the message in the UTF-16 case comes from the
    // encoding and not from a section left out.
    const QString utf16 = sections(0, 49);
    struct Case {
        const char* name;
        QByteArray bytes; // null: a folder in the file's place
        QString message;
    };
    // The empty file is built from "", which gives a QByteArray that is empty but not null. That
    // difference separates it from the folder case, where the array is null.
    const Case cases[] = {
        {"an empty file", "", withoutPar0},
        {"other sections only", "[Other]\r\nx\r\n", withoutPar0},
        {"saved as UTF-16",
         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2),
         withoutPar0},
        {"a folder in its place", QByteArray(), "Settings_par.ini cannot be read: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearGlobals();
        prompts.seen.clear();
        // The case before may have left a file or a folder under this name. Both removals are
        // tried, and the one that does not fit merely returns false.
        QFile::remove(file());
        QDir(dir.path()).rmdir(parameterSettingsFileName);
        if (c.bytes.isNull()) {
            ASSERT_TRUE(QDir(dir.path()).mkdir(parameterSettingsFileName));
        } else {
            QFile f(file());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        loadParameterSettings(dir.path());
        ASSERT_EQ(prompts.seen.size(), 1u);
        const QString shown = prompts.seen[0].text;
        // Start and end are checked separately because the message for a folder goes on after the
        // colon with a reason this test does not fix.
        EXPECT_TRUE(shown.startsWith(c.message)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("\r\n\r\nUsing default parameter settings")) << shown.toStdString();
        EXPECT_FALSE(shown.contains("not found")) << shown.toStdString();
        EXPECT_EQ(prompts.seen[0].title, "Velkora Tuner");
        for (int i = 0; i < 50; ++i)
            expectDefault(i);
    }
}

TEST_P(DefinitionsTest, PartlyPresentFileFillsTheRestWithDefaultsSilently) {
    // The first section left out is Par25. A gap that far down brings no message; the next test
    // pins the border between 19 and 20.
    writeFile(sections(0, 24));
    loadParameterSettings(dir.path());
    EXPECT_TRUE(prompts.seen.empty());
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        expectFromFile(i);
    }
    for (int i = 25; i < 50; ++i) {
        SCOPED_TRACE(i);
        expectDefault(i);
    }
}

TEST_P(DefinitionsTest, AGapDecidesWhereDefaultsBeginAndWhetherTheMessageShows) {
    // Loading stops at the first section it does not find: the channels from there on take
    // defaults, even though their sections follow in the file. A gap at 19 or below also shows the
    // message, while one at 20 or above stays silent.
    const struct {
        int gap;
        size_t messages;
    } cases[] = {{0, 1}, {5, 1}, {19, 1}, {20, 0}, {49, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        prompts.seen.clear();
        clearGlobals();
        QString text = sections(0, 49);
        // The header is renamed rather than removed. Its lines then belong to [Gone]; without a
        // header they would run on into the section before, which must still read as written.
        text.replace(QString("[Par%1]").arg(c.gap), "[Gone]");
        writeFile(text);
        loadParameterSettings(dir.path());
        ASSERT_EQ(prompts.seen.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(prompts.seen[0].text, parameterSettingsWithoutSectionText(c.gap));
        }
        for (int i = 0; i < c.gap; ++i)
            expectFromFile(i);
        for (int i = c.gap; i < 50; ++i)
            expectDefault(i);
    }
}

TEST_P(DefinitionsTest, NumberLinesThatAreNoNumbersAreListedOnceAndTheirChannelsTakeTheDefaultNumbers) {
    // Section Par<i> takes lines 6i + 1 (its header) to 6i + 6 (its warning).
    QString text = sections(0, 49);
    const auto damage = [&](int channel, int line, const QString& with) {
        QStringList lines = text.split("\r\n");
        lines[6 * channel + line - 1] = with;
        text = lines.join("\r\n");
    };
    damage(0, 4, "abc");      // RPM's scale
    damage(1, 4, "1e309");    // beyond a double
    damage(5, 6, "9x9");      // a warning limit
    damage(14, 5, " 1,5,5 "); // an offset, blanks around it
    writeFile(text);
    loadParameterSettings(dir.path());

    // Pending events run before the count, so a second message raised through the event loop would
    // be seen as well.
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.seen.size(), 1u);
    const PromptRequest& m = prompts.seen[0];
    // The four faults share one message and are listed in file order. Blanks around a value are
    // dropped before it is quoted: " 1,5,5 " appears as "1,5,5". Its line number is 6 * 14 + 5 =
    // 89.
    EXPECT_EQ(m.text, QDir::toNativeSeparators(file()) +
                          ": some channel definitions cannot be read; those channels take the default "
                          "scale (1), offset (0) and warning limit (9999).\r\n\r\n"
                          "line 4 (Par0, scale): \"abc\" is not a valid number\r\n"
                          "line 10 (Par1, scale): \"1e309\" is not a valid number\r\n"
                          "line 36 (Par5, warning): \"9x9\" is not a valid number\r\n"
                          "line 89 (Par14, offset): \"1,5,5\" is not a valid number");
    EXPECT_EQ(m.title, "Velkora Tuner");
    EXPECT_EQ(m.buttons, MsgButtons::OK);
    EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        // Each of these channels has one bad number, yet all three of its numbers fall back.
        // Channel 5, for example, loses its readable scale of 0.5 along with the bad warning
        // limit.
        if (i == 0 || i == 1 || i == 5 || i == 14)
            expectDefaultNumbersNamed(i, QString("ch%1").arg(i), QString("desc %1").arg(i));
        else
            expectFromFile(i);
    }
}

// What a user gets from Settings_par.ini by deleting or emptying a line of one section (here
// Par3, lines 19 to 24; the program writes an empty text as ""). A section with all five lines
// reads as always; with fewer, a line emptied in place still holds its place; anything else is
// short of a line. A damaged definition keeps its texts and takes the default numbers.
TEST_P(DefinitionsTest, EditsOfOneSectionReadAsMeantOrAreNamedAsDamaged) {
    const QString half = local("0.5");
    const QString shortOf =
        "line 19 (Par3): a definition has 5 lines (name, description, scale, offset, warning), "
        "this one ";
    // Five filled lines are read in order, whatever blanks lie between them. With four, a blank in
    // the middle or at the start can stand for the missing one, so an emptied description stays
    // empty and an emptied scale is reported at its own line, 22. A blank after the last filled
    // line holds no place, so an emptied warning counts as short. A description deleted outright
    // lets the scale's text move up into its place.
    const struct {
        const char* what;
        QString section; // in place of Par3 as sections() writes it
        QString name, description;
        double scale, offset, warning;
        QString damage; // the message's line for it; empty: no message
    } cases[] = {
        {"the description emptied", "[Par3]\r\nBoost\r\n\r\n" + half + "\r\n-3\r\n1003\r\n", "Boost", "", 0.5,
         -3, 1003, ""},
        {"the description emptied to blanks", "[Par3]\r\nBoost\r\n \t \r\n" + half + "\r\n-3\r\n1003\r\n",
         "Boost", "", 0.5, -3, 1003, ""},
        {"the name emptied", "[Par3]\r\n\r\nkPa\r\n" + half + "\r\n-3\r\n1003\r\n", "", "kPa", 0.5, -3, 1003,
         ""},
        {"the written empty text", "[Par3]\r\nBoost\r\n\"\"\r\n" + half + "\r\n-3\r\n1003\r\n", "Boost", "",
         0.5, -3, 1003, ""},
        {"blank lines among all five", "[Par3]\r\n\r\nBoost\r\n\r\nkPa\r\n" + half + "\r\n\r\n-3\r\n1003\r\n",
         "Boost", "kPa", 0.5, -3, 1003, ""},
        {"an offset and a warning of 0", "[Par3]\r\nBoost\r\nkPa\r\n" + half + "\r\n0\r\n0\r\n", "Boost",
         "kPa", 0.5, 0, 0, ""},
        {"only the name and description", "[Par3]\r\nBoost\r\nkPa\r\n", "Boost", "kPa", 1, 0, 9999,
         shortOf + "2"},
        {"the offset and warning deleted", "[Par3]\r\nBoost\r\nkPa\r\n" + half + "\r\n", "Boost", "kPa", 1, 0,
         9999, shortOf + "3"},
        {"the scale deleted", "[Par3]\r\nBoost\r\n\"\"\r\n-3\r\n1003\r\n", "Boost", "", 1, 0, 9999,
         shortOf + "4"},
        {"the description emptied and the scale deleted", "[Par3]\r\nBoost\r\n\r\n-3\r\n1003\r\n", "Boost",
         "", 1, 0, 9999, shortOf + "3"},
        {"blank lines among three", "[Par3]\r\n\r\nBoost\r\n\r\nkPa\r\n\r\n-3\r\n\r\n", "Boost", "kPa", 1, 0,
         9999, shortOf + "3"},
        {"the description deleted", "[Par3]\r\nBoost\r\n" + half + "\r\n-3\r\n1003\r\n", "Boost", half, 1, 0,
         9999, shortOf + "4"},
        {"the warning emptied", "[Par3]\r\nBoost\r\nkPa\r\n" + half + "\r\n-3\r\n\r\n", "Boost", "kPa", 1, 0,
         9999, shortOf + "4"},
        {"the description commented out", "[Par3]\r\nBoost\r\n;kPa\r\n" + half + "\r\n-3\r\n1003\r\n",
         "Boost", half, 1, 0, 9999, shortOf + "4"},
        {"no lines at all", "[Par3]\r\n\r\n", "name_3", "", 1, 0, 9999, shortOf + "0"},
        {"the scale emptied", "[Par3]\r\nBoost\r\nkPa\r\n\r\n-3\r\n1003\r\n", "Boost", "kPa", 1, 0, 9999,
         "line 22 (Par3, scale) is empty"},
        {"the offset emptied", "[Par3]\r\nBoost\r\nkPa\r\n" + half + "\r\n\r\n1003\r\n", "Boost", "kPa", 1, 0,
         9999, "line 23 (Par3, offset) is empty"},
        {"a scale of 0", "[Par3]\r\nBoost\r\nkPa\r\n0\r\n-3\r\n1003\r\n", "Boost", "kPa", 1, 0, 9999,
         "line 22 (Par3, scale): \"0\" reads as 0, which shows every value as 0"},
        {"a scale of -0", "[Par3]\r\nBoost\r\nkPa\r\n-0\r\n-3\r\n1003\r\n", "Boost", "kPa", 1, 0, 9999,
         "line 22 (Par3, scale): \"-0\" reads as 0, which shows every value as 0"},
        {"a scale below a double's least", "[Par3]\r\nBoost\r\nkPa\r\n1e-400\r\n-3\r\n1003\r\n", "Boost",
         "kPa", 1, 0, 9999, "line 22 (Par3, scale): \"1e-400\" reads as 0, which shows every value as 0"},
    };
    const QString intact = "[Par3]\r\nch3\r\ndesc 3\r\n" + half + "\r\n-3\r\n1003\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.seen.clear();
        clearGlobals();
        QString text = sections(0, 49);
        // Guards the hand-written copy of Par3 against drifting from sections(). If they differed,
        // the replace would do nothing and the intact section would be tested instead.
        ASSERT_TRUE(text.contains(intact));
        writeFile(text.replace(intact, c.section));
        loadParameterSettings(dir.path());
        QCoreApplication::processEvents();
        const parameterRecord& r = parameterTable[3];
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.description, c.description);
        EXPECT_EQ(r.scale, c.scale);
        EXPECT_EQ(r.offset, c.offset);
        EXPECT_EQ(r.warning, c.warning);
        if (c.damage.isEmpty()) {
            EXPECT_TRUE(prompts.seen.empty());
        } else {
            ASSERT_EQ(prompts.seen.size(), 1u);
            // The blank line right before the expected text shows that this is the sole entry of
            // the list, not just the last one.
            EXPECT_TRUE(prompts.seen[0].text.endsWith("\r\n\r\n" + c.damage))
                << prompts.seen[0].text.toStdString();
        }
        // The sections around it read as ever, whatever this one lost.
        expectFromFile(2);
        expectFromFile(4);
    }
}

// The shipped file edited in the five ordinary ways on channels a running engine shows: one
// message names the four damaged sections, every channel keeps its name, and no channel turns
// a raw number other than 0 into 0.
TEST_P(DefinitionsTest, TheShippedFileEditedInOrdinaryWaysShowsNoChannelAt0) {
    // The shipped file is compiled in as a Qt resource, so the test edits the very text that a new
    // installation would start from.
    QFile seed(":/seed/" + parameterSettingsFileName);
    ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(seed.readAll());
    // Exchanges the whole default section of a channel for a header, the given name and the body.
    // The body is appended after the arg calls, so a percent sign in it would not be taken for a
    // placeholder. The assertion fails if the shipped section no longer has its expected form.
    const auto edit = [&](int channel, const QString& name, const QString& body) {
        const QString from = QString("[Par%1]\r\nname_%1\r\n\"\"\r\n1\r\n0\r\n9999\r\n").arg(channel);
        ASSERT_TRUE(text.contains(from)) << channel;
        text.replace(from, QString("[Par%1]\r\n%2\r\n").arg(channel).arg(name) + body);
    };
    edit(0, "RPM", "rpm\r\n");                             // only the name and description
    edit(5, "Throttle", "\r\n1\r\n0\r\n9999\r\n");         // the description line emptied
    // If the remaining lines were read by position, the offset's 0 would land in the scale's place
    // and each value would show as 0. A short section therefore takes the default numbers.
    edit(7, "Inj duty", "\"\"\r\n0\r\n9999\r\n");          // the scale line deleted
    edit(11, "Ign adv", "deg\r\n1e-400\r\n0\r\n9999\r\n"); // a scale below a double's least
    edit(14, "Boost", "kPa\r\n0\r\n0\r\n9999\r\n");        // a scale of 0
    writeFile(text);
    loadParameterSettings(dir.path());
    QCoreApplication::processEvents();

    ASSERT_EQ(prompts.seen.size(), 1u);
    // The list follows the last blank line of the message, one entry per line. Channel 5 must not
    // be in it, since an emptied description is no damage.
    const QStringList listed = prompts.seen[0].text.split("\r\n\r\n").last().split("\r\n");
    ASSERT_EQ(listed.size(), 4) << prompts.seen[0].text.toStdString();
    EXPECT_TRUE(listed[0].startsWith(
        "line 4 (Par0): a definition has 5 lines (name, description, scale, offset, warning), this one 2"))
        << listed[0].toStdString();
    EXPECT_TRUE(listed[1].startsWith(
        "line 50 (Par7): a definition has 5 lines (name, description, scale, offset, warning), this one 4"))
        << listed[1].toStdString();
    // Four lines are gone by here, three from Par0 and one from Par7. The header is at 4 + 11 * 7
    // - 4 = 77 and the scale three lines below it, at 80.
    EXPECT_TRUE(listed[2].startsWith("line 80 (Par11, scale): \"1e-400\" reads as 0"))
        << listed[2].toStdString();
    // The same count gives 4 + 14 * 7 - 4 = 98 for the header and 101 for the scale.
    EXPECT_TRUE(listed[3].startsWith("line 101 (Par14, scale): \"0\" reads as 0")) << listed[3].toStdString();

    // Channel 5 is listed here although it is undamaged: its own numbers are 1, 0 and 9999, the
    // same as the defaults, so one check fits all five channels.
    const std::map<int, std::pair<QString, QString>> named = {{0, {"RPM", "rpm"}},
                                                              {5, {"Throttle", ""}},
                                                              {7, {"Inj duty", ""}},
                                                              {11, {"Ign adv", "deg"}},
                                                              {14, {"Boost", "kPa"}}};
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        const parameterRecord& r = parameterTable[i];
        if (const auto it = named.find(i); it != named.end())
            expectDefaultNumbersNamed(i, it->second.first, it->second.second);
        else
            expectDefault(i);
        // The conversion a channel's raw number goes through. A scale of 0 would turn all three of
        // these into 0.
        for (const double raw : {1.0, 3000.0, -15.5})
            EXPECT_NE((raw + r.offset) * r.scale, 0) << raw;
    }
}

TEST_P(DefinitionsTest, ALowerCaseHeaderIsFound) {
    QString text = sections(0, 49);
    text.replace("[Par3]", "[par3]");
    writeFile(text);
    loadParameterSettings(dir.path());
    // If the lookup minded case, Par3 would count as a gap below 20 and the message would show.
    EXPECT_TRUE(prompts.seen.empty());
    expectFromFile(3);
}

TEST_P(DefinitionsTest, NumbersOfEitherSeparatorAndNonNumbers) {
    // Either separator works as the decimal sign, but one number may hold just one of them:
    // "1,234.5" is refused, not read with a thousands mark. Overflow, inf, nan and an empty line
    // are refused as well.
    const struct {
        QString line;
        double expected; // NaN: not a number, the field stays
    } cases[] = {
        {"0.5", 0.5},   {"0,5", 0.5},     {"-12.75", -12.75}, {"1E-05", 1e-05}, {"1,5E+03", 1500},
        {"42", 42},     {"abc", NAN},     {"1.2.3", NAN},     {"1,234.5", NAN}, {"", NAN},
        {"1e309", NAN}, {"-1E+309", NAN}, {"inf", NAN},       {"nan", NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // A value that no case expects, so a write to the output on failure would be noticed.
        double number = 77;
        const bool ok = definitionNumber(c.line, number);
        // NaN never compares equal, not even to itself, so the marker has to be tested with isnan.
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(number, 77);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_DOUBLE_EQ(number, c.expected);
        }
    }
}

TEST_P(DefinitionsTest, AFileFromTheOtherLocaleReadsTheSame) {
    QString text = sections(0, 49);
    // In this text the separator occurs in the scale lines and nowhere else, so the replace turns
    // 0.5 into 0,5 or the reverse and leaves names and headers alone.
    text.replace(QString(systemDecimalPoint()), QString(otherSeparator()));
    writeFile(text);
    loadParameterSettings(dir.path());
    for (int i = 0; i < 50; ++i)
        expectFromFile(i);
}

TEST_P(DefinitionsTest, AnUnreadableFileCountsAsMissing) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(parameterSettingsFileName));
    // A folder cannot be opened as a file. For Settings.ini this leads silently to 450 and 550;
    // the one message counted below is about the definitions.
    ASSERT_TRUE(QDir(dir.path()).mkdir(injectorSettingsFileName));
    loadParameterSettings(dir.path());
    EXPECT_EQ(prompts.seen.size(), 1u);
    for (int i = 0; i < 50; ++i)
        expectDefault(i);
    EXPECT_FLOAT_EQ(oldInjectorSize, 450);
    EXPECT_FLOAT_EQ(newInjectorSize, 550);
}

TEST_P(DefinitionsTest, InjectorSizes) {
    // A size whose section is absent keeps its default, 450 or 550. Once the section is there, its
    // first line decides: a leading number is taken and the rest ignored, so " 720cc" gives 720.
    // No line, no number, or one beyond a float such as 1e39 gives 0, not the default.
    const struct {
        const char* name;
        QString file; // null: no Settings.ini
        float oldSize, newSize;
    } cases[] = {
        {"no file", QString(), 450, 550},
        {"both", "[OldInjector]\r\n480.5\r\n[NewInjector]\r\n630\r\n", 480.5f, 630},
        {"comma", "[OldInjector]\r\n480,5\r\n", 480.5f, 550},
        {"leading number", "[NewInjector]\r\n 720cc\r\n", 450, 720},
        {"no number", "[NewInjector]\r\nbig\r\n", 450, 0},
        {"section without a line", "[OldInjector]\r\n[NewInjector]\r\n600\r\n", 0, 600},
        {"too large for a single", "[OldInjector]\r\n1e39\r\n", 0, 550},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Zeroed so that an expected 450 or 550 must have been set by this load and cannot be left
        // over from the case before.
        oldInjectorSize = newInjectorSize = 0;
        QFile::remove(file(injectorSettingsFileName));
        if (!c.file.isNull()) writeFile(c.file, injectorSettingsFileName);
        loadParameterSettings(dir.path());
        EXPECT_FLOAT_EQ(oldInjectorSize, c.oldSize);
        EXPECT_FLOAT_EQ(newInjectorSize, c.newSize);
    }
}

// ---- Saving --------------------------------------------------------------------------------

TEST_P(DefinitionsTest, SavingASectionTheFileLacksAppendsIt) {
    writeFile("[Par0]\r\nrpm\r\n");
    parameterTable[3] = definition("Boost", "kPa", 0.0125, -0.5, 250.5);
    parameterTable[3].value = 99;
    parameterTable[3].raw = 98; // not saved
    saveParamDef(3, dir.path());
    // A blank line is put before the appended section and none after it. Par0 stays as short as it
    // was: saving does not complete or check other sections. The numbers are written with the
    // system's own separator.
    EXPECT_EQ(readFile(), "[Par0]\r\nrpm\r\n\r\n[Par3]\r\nBoost\r\nkPa\r\n" + local("0.0125") + "\r\n" +
                              local("-0.5") + "\r\n" + local("250.5") + "\r\n");
}

TEST_P(DefinitionsTest, SavingReplacesOnlyItsSection) {
    writeFile(sections(0, 4));
    parameterTable[2] = definition("new", "text", 1, 2, 3);
    saveParamDef(2, dir.path());
    int16_t status = -1;
    // Whole numbers are written without a decimal part, as "1" and not "1.0".
    EXPECT_EQ(readIniSection(file(), "Par2", status), QStringList({"new", "text", "1", "2", "3"}));
    EXPECT_EQ(readIniSection(file(), "Par1", status),
              QStringList({"ch1", "desc 1", local("0.5"), "-1", "1001"}));
    // One header shows that the old section was replaced in place and no second copy was appended.
    EXPECT_EQ(readFile().count("[Par2]"), 1);
}

// A save rewrites the whole file: the other sections keep their text, and the file its
// encoding. One saved as UTF-8 behind its byte-order mark (as an editor saves it) keeps the
// mark and the characters Windows-1252 lacks; a Windows-1252 file stays Windows-1252.
TEST_P(DefinitionsTest, ASaveKeepsTheOtherSectionsAndTheFilesEncoding) {
    const QString lambda = QString::fromUtf8("λ ilmakerroin"), rich = QString::fromUtf8("≤ 1.05 rikas");
    // Par0 as an editor left it, a comment included; Par1, which the save replaces.
    const QString others = "[Par0]\r\n" + lambda + "\r\n" + rich + "\r\n1\r\n0 ; offset\r\n2\r\n\r\n";
    const QString oldPar1 = "[Par1]\r\nold\r\n";
    const QString newPar1 = "[Par1]\r\n%1\r\nkPa\r\n1\r\n2\r\n3\r\n";
    const QByteArray mark("\xEF\xBB\xBF");
    // Byte 80 is the euro sign in Windows-1252 but a control character in Latin-1, so the name
    // expected after loading tells the two apart. The literal is split after \xB0 because the C
    // that follows is a hex digit and would be taken into the escape.
    const QByteArray ansiOthers("[Par0]\r\n\xB0"
                                "C l\xE4mp\xF6 \x80\r\nx ; y\r\n1\r\n0\r\n2\r\n\r\n");
    struct Case {
        const char* name;
        QString name1; // the name saved
        QByteArray before, after;
        QString name0, description0;
    };
    // In the second case the description reads as "x", since the reader cuts at the semicolon,
    // while the file must still hold "x ; y" after the save. Latin-1 and Windows-1252 share the
    // byte for Ä, so toLatin1 gives the right expected bytes.
    const Case cases[] = {
        {"UTF-8 behind its mark", QString::fromUtf8("Δp"), mark + (others + oldPar1).toUtf8(),
         mark + (others + newPar1.arg(QString::fromUtf8("Δp"))).toUtf8(), lambda, rich},
        {"Windows-1252", QString::fromUtf8("Äp"), ansiOthers + oldPar1.toLatin1(),
         ansiOthers + newPar1.arg(QString::fromUtf8("Äp")).toLatin1(), QString::fromUtf8("°C lämpö €"), "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.before);
        f.close();
        parameterTable[1] = definition(c.name1, "kPa", 1, 2, 3);
        // An empty result means the definition was saved; a refusal returns the text to show
        // instead.
        EXPECT_EQ(saveParamDef(1, dir.path()), "");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.after);
        clearGlobals();
        loadParameterSettings(dir.path());
        EXPECT_EQ(parameterTable[0].name, c.name0);
        EXPECT_EQ(parameterTable[0].description, c.description0);
    }
}

// A name or description with a character the file cannot hold is refused before anything is
// written, in words that name the characters: a Windows-1252 file, a UTF-8 one without its
// byte-order mark (which is read as Windows-1252) or none yet (it is made Windows-1252) keeps its
// bytes; a UTF-8 file behind its mark holds them.
TEST_P(DefinitionsTest, ATextTheFileCannotHoldIsRefusedBeforeAnythingIsWritten) {
    const QByteArray others = "[Par0]\r\nRPM\r\n\"\"\r\n1\r\n0\r\n9999\r\n\r\n[Par1]\r\nold\r\n";
    const QString refused =
        "Not saved: " + QDir::toNativeSeparators(file()) +
        " is read as Windows-1252 text (it has no UTF-8 byte-order mark), which has no %1. "
        "The channel keeps its earlier definition.";
    const QString lambda = "\"" + QString::fromUtf8("λ") + "\" (U+03BB)";
    struct Case {
        const char* name;
        QByteArray before; // null: no file
        QString name1, description1;
        QString said; // "": saved
    };
    // The refusal names each such character once, in order of first appearance: λ occurs twice in
    // the description but is listed once. The emoji takes two UTF-16 units in a QString and must
    // still be named as the single code point U+1F525.
    const Case cases[] = {
        {"a name into Windows-1252", others, QString::fromUtf8("λ-anturi"), "lambda", refused.arg(lambda)},
        {"a name into UTF-8 without its mark", QString::fromUtf8("[Par0]\r\nLämpö\r\n").toUtf8() + others,
         QString::fromUtf8("λ-anturi"), "lambda", refused.arg(lambda)},
        {"a name into no file", QByteArray(), QString::fromUtf8("λ-anturi"), "lambda", refused.arg(lambda)},
        {"a description with three such characters", others, "Lambda", QString::fromUtf8("λ ≤ 1.05 🔥 λ"),
         refused.arg(lambda + ", \"" + QString::fromUtf8("≤") + "\" (U+2264), \"" + QString::fromUtf8("🔥") +
                     "\" (U+1F525)")},
        {"a name into UTF-8 behind its mark", "\xEF\xBB\xBF" + others, QString::fromUtf8("λ-anturi"),
         "lambda", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file());
        if (!c.before.isNull()) {
            QFile f(file());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
        }
        parameterTable[1] = definition(c.name1, c.description1, 1, 2, 3);
        EXPECT_EQ(saveParamDef(1, dir.path()), c.said);
        if (!c.said.isEmpty()) {
            // A refusal must not create a file either: where none existed, none may exist
            // afterwards.
            EXPECT_EQ(QFile::exists(file()), !c.before.isNull());
            if (!c.before.isNull()) {
                EXPECT_EQ(readFile().toLatin1(), c.before) << "the file keeps every byte";
            }
            continue;
        }
        clearGlobals();
        loadParameterSettings(dir.path());
        EXPECT_EQ(parameterTable[1].name, c.name1);
        EXPECT_EQ(parameterTable[1].description, c.description1);
    }
}

// A UTF-8 file saved without its byte-order mark (a Linux editor's default) reads as
// Windows-1252, where a character's last byte A0 is the no-break space: a save of one channel
// keeps every byte of the other sections, such characters at a line's end and a no-break space
// inside a line included, and the file's own line ends, also where its last line has none.
TEST_P(DefinitionsTest, AUtf8FileWithoutItsMarkKeepsEveryByteOfTheOtherSections) {
    // In UTF-8, Π is CE A0, à is C3 A0 and ≠ is E2 89 A0. Trimming a line's end as Windows-1252
    // text would cut off the A0 and leave a broken character behind.
    const QString par0 = QString::fromUtf8("[Par0]\nPaine Π\nà\nraja ≠\nР\n10\u00A0kPa ; paine\n2\n\n");
    const QString oldPar1 = "[Par1]\nold\n\n";
    const QString newPar1 = "[Par1]\nBoost\nkPa\n1\n2\n3\n\n";
    // No line end is given here, since each case adds its own or none. The replaced Par1 lies
    // between this section and Par0, so the text on both sides of it is checked.
    const QString par2 = QString::fromUtf8("[Par2]\nРазгон ≠\nà");
    struct Case {
        const char* name;
        QString lineEnd;
        QString last; // after the last line
    };
    const Case cases[] = {
        {"CRLF, the last line ended", "\r\n", "\r\n"},
        {"LF, the last line without its end", "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Used for the file before the save and for the expected one, so the new Par1 lines must
        // also carry the line end the file already has, not a fixed "\r\n".
        auto bytes = [&](const QString& text) { return QString(text).replace("\n", c.lineEnd).toUtf8(); };
        const QByteArray before = bytes(par0 + oldPar1 + par2) + c.last.toUtf8();
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
        f.close();
        parameterTable[1] = definition("Boost", "kPa", 1, 2, 3);
        EXPECT_EQ(saveParamDef(1, dir.path()), "");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes(par0 + newPar1 + par2) + c.last.toUtf8());
        f.close();
    }
}

TEST_P(DefinitionsTest, AnEmptyDescriptionKeepsItsPosition) {
    parameterTable[0] = definition("RPM", "", 10, 0, 9999);
    saveParamDef(0, dir.path());
    // The empty description is written as two quotes. A bare empty line would be harder to tell
    // from a blank line between values.
    EXPECT_TRUE(readFile().contains("\r\nRPM\r\n\"\"\r\n10\r\n"));
    clearGlobals();
    loadParameterSettings(dir.path());
    EXPECT_EQ(parameterTable[0].name, "RPM");
    EXPECT_EQ(parameterTable[0].description, "");
    EXPECT_EQ(parameterTable[0].scale, 10);
    EXPECT_EQ(parameterTable[0].offset, 0);
    EXPECT_EQ(parameterTable[0].warning, 9999);
}

TEST_P(DefinitionsTest, TextsTheSectionReaderWouldChangeRoundTrip) {
    // Each text holds something that plain storage would spoil: blanks at the ends are trimmed, a
    // semicolon starts a comment, "[Par4]" looks like a header and a line break would split the
    // value in two. Texts that already contain quotes or look encoded, such as "50%3B", must come
    // back as typed and not be decoded once too often.
    const QString texts[] = {"",           " ",     "  padded ", "; lead", "a;b",    "[bracket",
                             "\"quoted\"", "\"",    "100%",      "50%3B",  "x\r\ny", QString::fromUtf8("°C"),
                             "plain text", "[Par4]"};
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        // Tests the two conversions by themselves first, so a failure here can be told from one in
        // writing or reading the file.
        EXPECT_EQ(definitionTextFromLine(definitionTextLine(t)), t);
        parameterTable[0] = definition(t, t, 2, 3, 4);
        saveParamDef(0, dir.path());
        clearGlobals();
        loadParameterSettings(dir.path()); // only Par0 exists: the rest get defaults
        EXPECT_EQ(parameterTable[0].name, t);
        EXPECT_EQ(parameterTable[0].description, t);
        EXPECT_EQ(parameterTable[0].scale, 2);
        EXPECT_EQ(parameterTable[0].offset, 3);
        EXPECT_EQ(parameterTable[0].warning, 4);
    }
    // An ordinary text is written as it stands.
    EXPECT_EQ(definitionTextLine("Water temp"), "Water temp");
}

TEST_P(DefinitionsTest, IndexesOutsideTheTableWriteNothing) {
    // The nearest indexes outside the valid range of 0 to 50. No file exists yet, so the save must
    // not even create one.
    saveParamDef(-1, dir.path());
    saveParamDef(51, dir.path());
    EXPECT_FALSE(QFile::exists(file()));
}

// ---- Round trips ---------------------------------------------------------------------------

void fillDistinctDefinitions() {
    // The scales cover fractions a double cannot hold exactly, many digits, a negative and both
    // ends of the exponent form. None is 0, because loading treats a scale of 0 as damage and
    // would put the defaults in place of the record.
    const double scales[] = {0.1, 0.0039215686, 1, 12345.678, -0.5, 1e-05, 2.5e+20, 100};
    for (int i = 0; i < 50; ++i) {
        parameterRecord& r = parameterTable[i];
        // Channels 0, 21 and 42 get neither a name nor a description, so two empty texts in a row
        // are tried as well. The other descriptions contain a semicolon and a percent sign, as in
        // "about 1; unit 2%".
        r.name = i % 7 == 0 ? QString() : QString("Channel %1").arg(i);
        r.description = i % 3 == 0 ? QString() : QString("about %1; unit %2%").arg(i).arg(i * 2);
        r.scale = scales[i % 8];
        r.offset = -i * 0.25;
        r.warning = 1000.0 + i / 8.0;
    }
}

TEST_P(DefinitionsTest, All51RecordsSavedAndLoadedAgainAreTheSame) {
    fillDistinctDefinitions();
    const auto saved = parameterTable;
    // Runs to index 50, the record without a default: it can be saved and is loaded again when the
    // file has its section.
    for (int16_t i = 0; i < parameterCount; ++i)
        saveParamDef(i, dir.path());
    // Emptied so that the records compared below must have come from the file.
    clearGlobals();
    loadParameterSettings(dir.path());
    EXPECT_TRUE(prompts.seen.empty());
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ(parameterTable[i], saved[i]) << i;
}

TEST_P(DefinitionsTest, RecordsSavedUnderOneSeparatorLoadUnderTheOther) {
    fillDistinctDefinitions();
    const auto saved = parameterTable;
    for (int16_t i = 0; i < parameterCount; ++i)
        saveParamDef(i, dir.path());
    // The switch has to come after the saves, so the file holds one separator while the load runs
    // under the other. The locale stays switched until the test ends.
    ScopedSystemLocale other(systemDecimalPoint() == '.' ? commaLocale() : dotLocale());
    clearGlobals();
    loadParameterSettings(dir.path());
    for (int i = 0; i < parameterCount; ++i)
        EXPECT_EQ(parameterTable[i], saved[i]) << i;
}

TEST_P(DefinitionsTest, TheShippedDefaultFileGivesTheDefaultsWithoutAMessage) {
    // The copy fails if the target exists; the folder is new for each test, so there is nothing in
    // the way.
    ASSERT_TRUE(QFile::copy(":/seed/" + parameterSettingsFileName, file()));
    ASSERT_TRUE(QFile::copy(":/seed/" + injectorSettingsFileName, file(injectorSettingsFileName)));
    loadParameterSettings(dir.path());
    EXPECT_TRUE(prompts.seen.empty());
    // Keeps the shipped file in step with the built-in defaults: a change to one without the other
    // fails here or in the test without a file.
    for (int i = 0; i < 50; ++i)
        expectDefault(i);
    EXPECT_FLOAT_EQ(oldInjectorSize, 450);
    EXPECT_FLOAT_EQ(newInjectorSize, 550);
}

// Supplies the parameter for the TEST_P bodies above; gtest runs none of them without an
// instantiation.
INSTANTIATE_FOR_BOTH_SEPARATORS(DefinitionsTest);

} // namespace
