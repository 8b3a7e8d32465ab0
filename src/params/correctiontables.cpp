/*
 * Builds the group box of correction tables, lists the parameters behind its controls and appends
 * the steps that transfer them. The three parts are tied together by numbering alone: the
 * constructor and the parameter list use the same control names and element numbers, and the step
 * builder finds each parameter purely by its position in that list. A change to the order in
 * correctionTableParameters therefore needs the same change in appendCorrectionTableSteps.
 */
#include "correctiontables.h"

#include "link/params.h"
#include "platform/controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {
// Layout of one table in twips: its caption, then the x row, then the value row.
constexpr int tableTop = 300;
// The value row ends 270 + 2 * 315 = 900 below the table's top, which leaves 160 twips before the
// next caption.
constexpr int tableHeight = 1060;
constexpr int boxLeft = 120;
constexpr int boxWidth = 540;
constexpr int boxHeight = 315;
constexpr int switchLeft = boxLeft + correctionPointCount * boxWidth + 120;

QLineEdit* pointBox(QWidget* parent, const char* name, int index, const char* tag, double left, double top) {
    auto* box = controls::element(new QLineEdit(parent), name, index);
    box->setAlignment(Qt::AlignCenter);
    if (*tag) controls::tagged(box, QString::fromLatin1(tag));
    controls::place(box, left, top, boxWidth, boxHeight);
    return box;
}
} // namespace

CorrectionTables::CorrectionTables(QWidget* parent,
                                   std::span<const CorrectionTable, correctionTableCount> tables)
    : QGroupBox(QStringLiteral("Korjaustaulukot"), parent) {
    using namespace controls;
    setObjectName(QStringLiteral("FrameCorrection"));
    resize(twipsToPixels(switchLeft + 1215), twipsToPixels(tableTop + correctionTableCount * tableHeight));
    for (int t = 0; t < correctionTableCount; ++t) {
        const CorrectionTable& table = tables[size_t(t)];
        const int top = tableTop + t * tableHeight;
        auto* caption = element(new QLabel(QString::fromUtf8(table.label), this), "Label2", t);
        place(caption, boxLeft, top, 3000, 255);
        Label2.push_back(caption);
        for (int j = 0; j < correctionPointCount; ++j) {
            // Elements run on across tables: point 3 of table 2 is 16 * 2 + 3 = 35.
            const int index = correctionPointCount * t + j;
            const double left = boxLeft + j * boxWidth;
            TextCorSector.push_back(pointBox(this, "TextCorSector", index, table.xTag, left, top + 270));
            TextCorMap.push_back(
                pointBox(this, "TextCorMap", index, table.valueTag, left, top + 270 + boxHeight));
        }
        auto* inUse = element(new QCheckBox(QStringLiteral("käytössä"), this), "CheckCorMap", t);
        place(inUse, switchLeft, top + 270, 1095, boxHeight);
        CheckCorMap.push_back(inUse);
        // Label3 grows only for tables with a unit, so a position in that vector equals the table
        // number only while no earlier table lacks one.
        if (*table.unit) {
            auto* unit = element(new QLabel(QString::fromUtf8(table.unit), this), "Label3", t);
            place(unit, switchLeft, top + 270 + boxHeight, 1095, boxHeight);
            Label3.push_back(unit);
        }
    }
}

std::vector<PageParameter>
correctionTableParameters(int base, std::span<const CorrectionTable, correctionTableCount> tables) {
    std::vector<PageParameter> out;
    for (int t = 0; t < correctionTableCount; ++t) {
        // For table 1, point 2, the x value lies at base + 108 and the correction at base + 110;
        // that table's switch is at base + 180.
        const int record = base + correctionRecordSize * t;
        for (int j = 0; j < correctionPointCount; ++j) {
            const int index = correctionPointCount * t + j;
            out.push_back(
                {int16_t(record + 4 * j), parInt, parWord, "TextCorSector", index, tables[size_t(t)].xTag});
            out.push_back({int16_t(record + 4 * j + 2), parInt, parWord, "TextCorMap", index,
                           tables[size_t(t)].valueTag});
        }
        out.push_back({int16_t(record + 80), parByte, parByte, "CheckCorMap", t});
    }
    return out;
}

void appendCorrectionTableSteps(Sequence& s, std::span<const BoundParameter> parameters, int first,
                                bool write, const CorrectionTableWalk& walk, QWidget* captionTarget) {
    const auto step = [write](int parameter) { return write ? writeStep(parameter) : readStep(parameter); };
    // Two parameters per point and one switch make 33, so table 2 starts at first + 66. This must
    // equal what correctionTableParameters pushes per table.
    const int perTable = 2 * correctionPointCount + 1;
    for (int t = 0; t < correctionTableCount; ++t) {
        const int tableFirst = first + perTable * t;
        for (int j = 0; j < correctionPointCount; ++j) {
            s.caption(walk.progress + QString::number(correctionPointCount * t + j) + QStringLiteral("% "),
                      captionTarget, true);
            const int x = tableFirst + 2 * j;
            // The value is transferred before its x value, the reverse of their order in the list.
            // For table 1, point 3, x is first + 33 + 6 = first + 39 and the value is first + 40.
            const PageStep point[] = {step(x + 1), step(x), sleepStep(walk.pauseMs), pumpStep()};
            s.extend(parameters, point);
        }
        // The switch is the table's last parameter, at tableFirst + 32.
        const PageStep inUse[] = {step(tableFirst + perTable - 1)};
        s.extend(parameters, inUse);
    }
}
