/*
 * Builds the eight rule frames of a page and ties their item, function and value controls to ECU
 * records. The parameter table holds three entries a rule, and the step lists address it by index
 * alone, so table order and step order must stay in agreement. The constructor makes the controls
 * first, binds the table to them, and then hands the same two step lists to the page's read-all
 * and write-all and to its buttons.
 */
#include "frmVlk4_xMapSettings.h"

#include "link/params.h"
#include "platform/controls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int rulesPerMap = 4;
constexpr int rules = 2 * rulesPerMap;

// Rule k = 4m + r lives in the 12-byte record at 4150 + 60m + 12r: the compared item, the
// function and the value, parameters 3k, 3k + 1 and 3k + 2 of the table.
const std::vector<PageParameter> xMapParameters = [] {
    std::vector<PageParameter> table;
    for (int k = 0; k < rules; ++k) {
        // Rule k = 5 is m = 1, r = 1: its record is 4150 + 60 + 12 = 4222, with the function at
        // 4224 and the value at 4226, as parameters 15, 16 and 17. Four records take 48 of a map's
        // 60 bytes, so the second map starts at 4210, not directly behind the first.
        const int record = 4150 + 60 * (k / rulesPerMap) + 12 * (k % rulesPerMap);
        table.push_back({int16_t(record), parByte, parByte, "Comboinputitem", k});
        table.push_back({int16_t(record + 2), parByte, parByte, "ComboOutputFunc", k});
        table.push_back({int16_t(record + 4), parWord, parWord, "txtOutput", k});
    }
    return table;
}();

// Each rule's three requests, then a pause: 10 ms reading, 50 ms writing. No group code.
std::vector<PageStep> ruleSteps(bool write, int pauseMs) {
    std::vector<PageStep> steps;
    for (int k = 0; k < rules; ++k) {
        for (int p = 3 * k; p < 3 * k + 3; ++p)
            steps.push_back(write ? writeStep(p) : readStep(p));
        steps.push_back(pumpStep());
        // The pause follows the last rule too, so a whole write contains 8 * 50 = 400 ms of pauses
        // and a whole read 80 ms.
        steps.push_back(sleepStep(pauseMs));
    }
    return steps;
}
// Both lists must outlive the page: its list members and button handlers keep spans that point
// into them, not copies.
const std::vector<PageStep> xMapRead = ruleSteps(false, 10);
const std::vector<PageStep> xMapWrite = ruleSteps(true, 50);

const std::vector<QString> outputFunctions{QStringLiteral(" ---  "), QStringLiteral("Suurempi kuin"),
                                           QStringLiteral("pienempi kuin"), QStringLiteral("Fuel Pump")};
// The xMap 2 frame's captions run upwards while its records still run down.
const char* const ruleCaptions[rules] = {"Rule1", "Rule2", "Rule3", "Rule4",
                                         "Rule4", "Rule3", "Rule2", "Rule1"};
const char* const ruleLabels[] = {"Input Item", "Func", "Value"};

} // namespace

frmVlk4_xMapSettings::frmVlk4_xMapSettings(QWidget* parent) : ParameterPage("frmVlk4_xMapSettings", parent) {
    using namespace controls;
    resize(twipsToPixels(11550), twipsToPixels(7560));
    FramexMap1 = named(new QGroupBox(QStringLiteral("ON / OFF Säännöt xMap1"), this), "FramexMap1");
    place(FramexMap1, 120, 120, 4455, 7200);
    FramexMap2 = named(new QGroupBox(QStringLiteral("ON / OFF Säännöt xMap 2"), this), "FramexMap2");
    place(FramexMap2, 4695, 120, 4455, 7200);
    for (int k = 0; k < rules; ++k) {
        QGroupBox* map = k < rulesPerMap ? FramexMap1 : FramexMap2;
        // The element number is k whatever the caption says: k = 4 reads "Rule4" but stands at the
        // top of the second frame and uses the record at 4210.
        auto* rule = element(new QGroupBox(QString::fromLatin1(ruleCaptions[k]), map), "FrameRule", k);
        place(rule, 120, 300 + (k % rulesPerMap) * 1710, 4215, 1590);
        FrameRule.push_back(rule);
        for (int i = 0; i < 3; ++i) {
            auto* caption =
                element(new QLabel(QString::fromLatin1(ruleLabels[i]), rule), "lblRule", 3 * k + i);
            place(caption, 120, 300 + i * 420, 1215, 285);
            lblRule.push_back(caption);
        }
        QComboBox* item = element(list(rule, "Comboinputitem"), "Comboinputitem", k);
        place(item, 1440, 270, 2655, 315);
        fillSelector(item, inputItemList, QStringLiteral("not read"));
        Comboinputitem.push_back(item);
        QComboBox* function = element(list(rule, "ComboOutputFunc"), "ComboOutputFunc", k);
        place(function, 1440, 690, 2655, 315);
        fillSelector(function, outputFunctions, QStringLiteral("not read"));
        ComboOutputFunc.push_back(function);
        auto* value = element(new QLineEdit(rule), "txtOutput", k);
        place(value, 1440, 1110, 1215, 315);
        txtOutput.push_back(value);
    }
    btnReadOutput = button(this, "btnReadOutput", QStringLiteral("read"));
    place(btnReadOutput, 9360, 480, 1095, 375);
    btnWriteOutput = button(this, "btnWriteOutput", QStringLiteral("Write"));
    place(btnWriteOutput, 9360, 960, 1095, 375);

    // Binding comes after the loop because the table refers to controls by name and element
    // number, and these must exist by then.
    bindTable(xMapParameters);
    readLists = {xMapRead};
    writeLists = {xMapWrite};
    readDoneText = QStringLiteral("xMAP read DONE. ");
    writeDoneText = QStringLiteral("XMAP Writing DONE. ");
    connectButton(btnReadOutput, xMapRead);
    connectButton(btnWriteOutput, xMapWrite);
}
