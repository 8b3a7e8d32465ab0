// Control binding on real widgets (offscreen): answered values shown in their controls and
// filed in the EEPROM image, saved values put back by descriptor, waiting/answered colours.
#include "basic/numbers.h"
#include "link/binding.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link_bench.h"
#include "support/separators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

// Makes a control the way the binding expects it: the object name, the "index" property for its
// place in a control array and the "tag" property for its scale. Without an index the control
// counts as standing outside any array. The parent owns the widget, so callers must not delete the
// returned pointer as their own.
template <class W>
W* add(QWidget* parent, const char* name, std::optional<int> index = std::nullopt,
       const char* tag = nullptr) {
    auto* w = new W(parent);
    w->setObjectName(name);
    if (index) w->setProperty("index", *index);
    if (tag) w->setProperty("tag", tag);
    return w;
}

// The parameter window with two pages inside it, as it holds them.
struct ParameterWindow {
    // Both pages are children of one window and are registered as binding windows, so a descriptor
    // names the page and not the outer window.
    ParameterWindow() {
        window.setObjectName("frmVlk4parameters");
        gen = new QWidget(&window);
        gen->setObjectName("frmVlk4GenPar");
        inj = new QWidget(&window);
        inj->setObjectName("frmVlk4InjPar");
        // The frame puts the text boxes two levels below the page, so finding their window means
        // climbing past a parent that is not registered.
        auto* frame = new QGroupBox(gen);
        txtGen0 = add<QLineEdit>(frame, "txtGen", 0);
        txtGen1 = add<QLineEdit>(frame, "txtGen", 1, "0.001");
        serial = add<QComboBox>(frame, "ComboSerial2Mode");
        serial->addItems({"OFF", "Penrak protocol", "Mega protocol "});
        for (int i = 0; i < 3; ++i) {
            // Both pages get check boxes with the same name and indices; only the window part of a
            // descriptor tells them apart.
            injChecks.push_back(add<QCheckBox>(inj, "CheckCorMap", i));
            genChecks.push_back(add<QCheckBox>(gen, "CheckCorMap", i));
        }
        injFactor = add<QLineEdit>(inj, "txtValue", 2);
        // The order matters to the cases, because bindingWindows() is expected to list gen before
        // inj.
        registerBindingWindow(gen);
        registerBindingWindow(inj);
    }
    // Owns both pages and, through them, the controls; the pointers below are valid as long as it
    // and the page concerned exist.
    QWidget window;
    QWidget* gen;
    QWidget* inj;
    QLineEdit* txtGen0;
    QLineEdit* txtGen1;
    QComboBox* serial;
    QLineEdit* injFactor;
    std::vector<QCheckBox*> injChecks, genChecks;
};

// Builds a new bench and parameter window for each case, so untouched boxes start empty and
// unticked.
class Binding : public SeparatorTest {
  protected:
    LinkBench bench;
    ParameterWindow params;
};

// A descriptor has four parts separated by semicolons: window, control kind, name and index, with
// "null" for a control without an index. It is the key under which a saved value finds its control
// again, so its spelling must stay stable.
TEST_P(Binding, DescriptorsNameWindowKindControlAndIndex) {
    EXPECT_EQ(controlDescriptor(params.txtGen0), "frmVlk4GenPar;TextBox;txtGen;0");
    EXPECT_EQ(controlDescriptor(params.serial), "frmVlk4GenPar;ComboBox;ComboSerial2Mode;null");
    EXPECT_EQ(controlDescriptor(params.injChecks[2]), "frmVlk4InjPar;CheckBox;CheckCorMap;2");
    EXPECT_EQ(controlDescriptor(bench.txtName), "frmZorv2;TextBox;txtName;0");
    auto* label = add<QLabel>(params.inj, "lblInfo");
    EXPECT_EQ(controlDescriptor(label), "frmVlk4InjPar;Label;lblInfo;null");
    // Kinds the binding does not know carry only their window.
    EXPECT_EQ(controlDescriptor(add<QSlider>(params.gen, "slider", 1)), "frmVlk4GenPar;");
    EXPECT_EQ(bindingWindowOf(params.txtGen0), params.gen);
    // The main window is found although it is not registered, as the list in the next check shows.
    EXPECT_EQ(bindingWindowOf(bench.txtInfo), &bench.window);
    EXPECT_EQ(bindingWindows(), (std::vector<QWidget*>{params.gen, params.inj}));
}

// Follows one value all the way: the request marks the box as waiting, the answer fills it,
// recolours it and files the value. The image keeps raw 1500, not the scaled 1.5, so that it can
// be scaled again on restore.
TEST_P(Binding, ScaledAnswerIsShownAndTheRawValueFiled) {
    readParam(5052, params.txtGen1, parWord);
    EXPECT_EQ(controlBackColor(params.txtGen1), waitingColor);
    // The offset comes low byte first, 0x13BC = 5052, and the word high byte first, 0x05DC = 1500;
    // times the tag 0.001 that is 1.5.
    bench.receive(msgParamValue, {0xBC, 0x13, 0x05, 0xDC});
    EXPECT_EQ(params.txtGen1->text(), local("1.5"));
    EXPECT_EQ(controlBackColor(params.txtGen1), answeredColor);
    EXPECT_EQ(params.txtGen1->palette().color(QPalette::Base), answeredColor);
    EXPECT_EQ(eeImage[5052].value, Value(1500));
    EXPECT_EQ(eeImage[5052].descriptor, "frmVlk4GenPar;TextBox;txtGen;1");
    EXPECT_EQ(eeImage[5052].offset, 5052);
    EXPECT_FALSE(eeImage[5052].is16bit);
}

// The product of raw value and scale is cut to a multiple of the scale squared. With 0.1 the step
// is 0.01, so 1.25 x 0.1 = 0.125 becomes 0.12; with 0.2 the step is 0.04 and 7 x 0.2 = 1.4 is 35
// steps, so it stays whole. A raw value given as text is converted first.
TEST_P(Binding, ScaleIsCutToAMultipleOfItsSquare) {
    const struct {
        const char* tag; // written with "."; given to the box with the system's separator
        Value raw;
        const char* shown;
    } cases[] = {
        {"0.2", Value(7), "1.4"},   {"0.5", Value(3), "1.5"},      {"0.01", Value(12345), "123.45"},
        {"0.1", Value(-3), "-0.3"}, {"0.1", Value(1.25f), "0.12"}, // 0.125 cut down to a multiple of 0.01
        {"0.5", Value("4"), "2"},
    };
    for (const auto& c : cases) {
        params.txtGen1->setProperty("tag", local(c.tag));
        setControlValue(params.txtGen1, c.raw, 100);
        EXPECT_EQ(params.txtGen1->text(), local(c.shown)) << c.tag;
    }
}

// Neither 0 nor a word can serve as a scale, so the box is not written. The answer still counts as
// received: the raw value is filed and the colour changes.
TEST_P(Binding, ATagThatIsNoScaleLeavesTheTextButFilesTheValue) {
    for (const char* tag : {"0", "abc"}) {
        // A known text shows that the box was left alone; an empty box could also have been
        // cleared.
        params.txtGen1->setText("old");
        params.txtGen1->setProperty("tag", tag);
        setControlValue(params.txtGen1, Value(12), 100);
        EXPECT_EQ(params.txtGen1->text(), "old") << tag;
        EXPECT_EQ(eeImage[100].value, Value(12));
        EXPECT_EQ(controlBackColor(params.txtGen1), answeredColor);
    }
}

// Box 0 has no tag, so a number is shown as it is with the system's separator, and a text passes
// through unchanged.
TEST_P(Binding, UnscaledAnswerIsShownAsTheSystemWritesIt) {
    setControlValue(params.txtGen0, Value(1.25f), 10);
    EXPECT_EQ(params.txtGen0->text(), local("1.25"));
    setControlValue(params.txtGen0, Value("Demo car"), 10);
    EXPECT_EQ(params.txtGen0->text(), "Demo car");
}

// The two directions differ: an answer of 2 clears the tick, while restoring 2 sets it.
TEST_P(Binding, CheckBoxTicksOnlyForOneButRestoresForAnyWholePart) {
    QCheckBox* box = params.injChecks[1];
    box->setCheckState(Qt::Checked);
    setControlValue(box, Value(2), 6100);
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    // Check boxes return to the ordinary button colour when answered, not to the answered colour
    // of the text boxes.
    EXPECT_EQ(controlBackColor(box), buttonFaceColor());
    EXPECT_EQ(eeImage[6100].descriptor, "frmVlk4InjPar;CheckBox;CheckCorMap;1");
    setControlValue(box, Value(1), 6100);
    EXPECT_EQ(box->checkState(), Qt::Checked);

    box->setCheckState(Qt::Unchecked);
    restoreControlValue(eeImage[6100].descriptor, Value(2));
    EXPECT_EQ(box->checkState(), Qt::Checked);
    // The whole part of 0.5 is 0, so the box is cleared.
    restoreControlValue(eeImage[6100].descriptor, Value(local("0.5")));
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
}

// An index beyond the list is filed and marks the control as answered, but the selection stays: 12
// does not fit five items, so item 3 remains chosen.
TEST_P(Binding, ComboBoxKeepsItsSelectionForAnIndexItLacks) {
    auto* combo = add<QComboBox>(params.gen, "ComboMode", 0);
    combo->addItems({"a", "b", "c", "d", "e"});
    combo->setCurrentIndex(3);
    readParam(216, combo, parByte);
    bench.receive(msgParamValue, {0xD8, 0x00, 12});
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(eeImage[216].value, Value(12));
    EXPECT_EQ(eeImage[216].descriptor, "frmVlk4GenPar;ComboBox;ComboMode;0");
    EXPECT_EQ(controlBackColor(combo), answeredColor);
    bench.receive(msgParamValue, {0xD8, 0x00, 1}); // nobody waits: nothing changes
    EXPECT_EQ(combo->currentIndex(), 3);
    // An answer uses up the request, so the box has to ask again before another one can reach it.
    readParam(216, combo, parByte);
    bench.receive(msgParamValue, {0xD8, 0x00, 4});
    EXPECT_EQ(combo->currentIndex(), 4);
}

// The label's value is filed with a full descriptor, yet restoring 9 through that same descriptor
// leaves 1.5 on show.
TEST_P(Binding, LabelShowsTheValueButIsNeverRestored) {
    auto* label = add<QLabel>(params.gen, "lblGen", 2);
    setControlValue(label, Value(1.5), 300);
    EXPECT_EQ(label->text(), local("1.5"));
    EXPECT_EQ(eeImage[300].descriptor, "frmVlk4GenPar;Label;lblGen;2");
    restoreControlValue("frmVlk4GenPar;Label;lblGen;2", Value(9));
    EXPECT_EQ(label->text(), local("1.5"));
}

// In backup mode the control still shows the answer, but the value goes to the backup image and
// the normal image is untouched. The descriptor is copied from the normal image at that offset,
// not taken from the control: txtGen 1 answers, and the entry still says txtGen;0.
TEST_P(Binding, BackupModeFilesTheValueApart) {
    eeImage[200].descriptor = "frmVlk4GenPar;TextBox;txtGen;0";
    eeImage[200].value = Value(7000);
    eeBackupMode = true;
    setControlValue(params.txtGen1, Value(7100), 200);
    setControlValue(params.txtGen1, Value(5), 700); // an offset the image never described
    // The second call has replaced the first one's text: 5 x 0.001 = 0.005.
    EXPECT_EQ(params.txtGen1->text(), local("0.005"));
    EXPECT_EQ(eeImage[200].value, Value(7000));
    EXPECT_EQ(eeImage[200].descriptor, "frmVlk4GenPar;TextBox;txtGen;0");
    EXPECT_EQ(eeBackupImage[200].value, Value(7100));
    EXPECT_EQ(eeBackupImage[200].descriptor, "frmVlk4GenPar;TextBox;txtGen;0");
    EXPECT_EQ(eeBackupImage[200].offset, 200);
    EXPECT_EQ(eeBackupImage[700].value, Value(5));
    EXPECT_EQ(eeBackupImage[700].descriptor, "");
    EXPECT_TRUE(eeImage[700].value.isEmpty());
}

// Offset 40000 is the last one filed. Beyond it, or below 0, the value is still shown, but nothing
// may be written to the image.
TEST_P(Binding, OffsetsOutsideTheImageOnlyUpdateTheControl) {
    for (int32_t offset : {-1, 40001, 70000}) {
        setControlValue(params.txtGen0, Value(offset), offset);
        EXPECT_EQ(params.txtGen0->text(), numberText(offset));
    }
    setControlValue(params.txtGen0, Value(1), 40000);
    EXPECT_EQ(eeImage[40000].value, Value(1));
}

// The check box with the same name and index on the other page must stay clear, as must the
// neighbours in the array.
TEST_P(Binding, RestoreTouchesOnlyTheNamedControl) {
    const QString carName = bench.txtName->text();
    restoreControlValue("frmVlk4InjPar;CheckBox;CheckCorMap;2", Value(1));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(params.injChecks[i]->checkState(), i == 2 ? Qt::Checked : Qt::Unchecked) << i;
        EXPECT_EQ(params.genChecks[i]->checkState(), Qt::Unchecked) << i;
    }
    restoreControlValue("frmVlk4InjPar;TextBox;txtValue;2", Value("1500"));
    EXPECT_EQ(params.injFactor->text(), "1500");
    EXPECT_EQ(params.txtGen0->text(), "");
    EXPECT_EQ(bench.txtName->text(), carName);
}

// Saved values are raw, so restoring applies the tag again: 1500 x 0.001 = 1.5.
TEST_P(Binding, RestoredTextBoxShowsTheValueTimesItsScale) {
    restoreControlValue("frmVlk4GenPar;TextBox;txtGen;1", Value("1500"));
    EXPECT_EQ(params.txtGen1->text(), local("1.5"));
    // The saved text may carry the system's separator.
    restoreControlValue("frmVlk4GenPar;TextBox;txtGen;0", Value(local("2.25")));
    EXPECT_EQ(params.txtGen0->text(), local("2.25"));
    restoreControlValue("frmVlk4GenPar;TextBox;txtGen;0", Value(2.5));
    EXPECT_EQ(params.txtGen0->text(), local("2.5"));
}

TEST_P(Binding, TheMainWindowsBoxesTakeTheTextUnchanged) {
    resetBinding(); // the parameter window was never opened
    // The text contains a "." that must survive even when the system's separator is a comma.
    restoreControlValue("frmZorv2;TextBox;txtName;0", Value("Kuplavolkkari 1.6"));
    EXPECT_EQ(bench.txtName->text(), "Kuplavolkkari 1.6");
    // The main window is searched whatever window the descriptor names.
    restoreControlValue("frmSomething;TextBox;txtInfo;0", Value("info"));
    EXPECT_EQ(bench.txtInfo->text(), "info");
}

// The index part has to agree in kind: "null" finds a control without an index, and a number finds
// an array element.
TEST_P(Binding, NullIndexRestoresTheControlOutsideAnyArray) {
    restoreControlValue("frmVlk4GenPar;ComboBox;ComboSerial2Mode;null", Value("2"));
    EXPECT_EQ(params.serial->currentIndex(), 2);
    // A control outside any array round-trips through its descriptor.
    auto* single = add<QLineEdit>(params.gen, "txtEEValue", std::nullopt, "0.5");
    readParam(3000, single, parWord);
    // Offset 0x0BB8 = 3000 and raw value 9; times the tag 0.5 this shows 4.5.
    bench.receive(msgParamValue, {0xB8, 0x0B, 0x00, 0x09});
    EXPECT_EQ(single->text(), local("4.5"));
    const QString descriptor = eeImage[3000].descriptor;
    EXPECT_EQ(descriptor, "frmVlk4GenPar;TextBox;txtEEValue;null");
    // Emptied so that the text checked next can come only from the restore.
    single->clear();
    restoreControlValue(descriptor, eeImage[3000].value);
    EXPECT_EQ(single->text(), local("4.5"));
    // "null" does not match array elements, nor a number an element outside arrays.
    restoreControlValue("frmVlk4GenPar;TextBox;txtGen;null", Value("5"));
    restoreControlValue("frmVlk4GenPar;ComboBox;ComboSerial2Mode;0", Value("1"));
    EXPECT_EQ(params.txtGen0->text(), "");
    EXPECT_EQ(params.serial->currentIndex(), 2);
}

// The list starts at item 1 while the bad descriptors carry the valid index 2, so a descriptor
// accepted by mistake would move the selection.
TEST_P(Binding, MalformedDescriptorsAndValuesChangeNothing) {
    params.serial->setCurrentIndex(1);
    for (const char* d :
         {"", "frmVlk4GenPar;ComboBox;ComboSerial2Mode", "frmVlk4GenPar;ComboBox;ComboSerial2Mode;x",
          "frmVlk4GenPar;ComboBox;ComboSerial2Mode;99999"})
        restoreControlValue(d, Value(2));
    // A value the list cannot take, or no number at all, stops the restore quietly.
    restoreControlValue("frmVlk4GenPar;ComboBox;ComboSerial2Mode;null", Value(7));
    restoreControlValue("frmVlk4GenPar;ComboBox;ComboSerial2Mode;null", Value("two"));
    EXPECT_EQ(params.serial->currentIndex(), 1);
    restoreControlValue("frmVlk4InjPar;CheckBox;CheckCorMap;0", Value("yes"));
    EXPECT_EQ(params.injChecks[0]->checkState(), Qt::Unchecked);
}

TEST_P(Binding, ADestroyedPageIsNoLongerSearched) {
    // Deleting a child also takes it out of its Qt parent, so the window does not delete it a
    // second time.
    delete params.inj;
    params.inj = nullptr;
    EXPECT_EQ(bindingWindows(), std::vector<QWidget*>{params.gen});
    restoreControlValue("frmVlk4InjPar;CheckBox;CheckCorMap;2", Value(1)); // no crash, nothing to set
    // Unregistering leaves the page itself alive, so its boxes now belong to the outer window,
    // which the descriptor below names.
    unregisterBindingWindow(params.gen);
    EXPECT_TRUE(bindingWindows().empty());
    EXPECT_EQ(controlDescriptor(params.txtGen0), "frmVlk4parameters;TextBox;txtGen;0");
}

INSTANTIATE_FOR_BOTH_SEPARATORS(Binding);

} // namespace
