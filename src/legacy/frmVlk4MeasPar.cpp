/*
 * Builds a settings page for one measuring channel at a time and moves that channel's parameters
 * between the controls and the device. The channel list's position picks the channel; for each
 * run, the field table is turned into parameters bound to the page's controls at that channel's
 * addresses. A fixed list of steps, one list each for read, write and reset, then runs over those
 * parameters as a sequence. Steps name a field by its number only, so the field table, the control
 * table and the step lists must all keep the same order.
 */
#include "frmVlk4MeasPar.h"

#include "link/binding.h"
#include "params/frmVlk4MeasParNew.h"
#include "platform/controls.h"
#include "platform/prompts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <array>

namespace {

// The control of each of a channel's parameters, in the order of measChannelFields.
struct FieldControl {
    const char* name;
    // Element number in the control array, or outsideArray for a control that stands alone, such
    // as txtMeasHighest.
    int index;
};
constexpr FieldControl fieldControls[] = {
    {"txtMeas", 0},         {"txtMeas", 1},         {"txtMeas", 2},
    {"txtMeas", 3},         {"ComboMeasType", 0},   {"txtMeasHighest", outsideArray},
    {"ComboWarnEnable", 0}, {"ComboWarnEnable", 1}, {"txtWarn", 0},
    {"ComboWarnEnable", 2}, {"txtWarn", 1},         {"txtWarn", 2}};
// Catches a field added to one table only. It compares lengths, not order, so two swapped rows
// would still build and tie values to the wrong boxes.
static_assert(std::size(fieldControls) == std::size(measChannelFields));

struct MeasSteps {
    std::vector<PageStep> read, write, reset;
};
// The step lists are built once, on first use, and serve every channel, because they hold field
// numbers and no addresses.
const MeasSteps& measSteps() {
    static const MeasSteps s = [] {
        MeasSteps m;
        for (int f = 0; f < measFieldsPerChannel; ++f) {
            m.read.push_back(readStep(f));
            // The peak is read with the rest but left out of a write, so saving the other settings
            // does not overwrite it; only the reset list writes it.
            if (f != measPeakField) m.write.push_back(writeStep(f));
        }
        // The group code goes last, after all the field writes. The reset list has none.
        m.write.push_back(groupStep(measWriteGroupCode));
        m.reset.push_back(writeStep(measPeakField));
        return m;
    }();
    return s;
}

// Makes a list with its entries and picks the first one, so a selector starts with a valid
// position and not with none.
QComboBox* selector(QWidget* parent, const char* name, int index, std::span<const char* const> entries) {
    QComboBox* c = controls::element(controls::list(parent, name), name, index);
    for (const char* entry : entries)
        c->addItem(QString::fromUtf8(entry));
    c->setCurrentIndex(0);
    return c;
}

QLineEdit* textBox(QWidget* parent, const char* name, int index) {
    return controls::element(new QLineEdit(parent), name, index);
}

QLabel* caption(QWidget* parent, int index, const char* text) {
    return controls::element(new QLabel(QString::fromUtf8(text), parent), "lblMeas", index);
}

} // namespace

frmVlk4MeasPar::frmVlk4MeasPar(QWidget* parent) : QWidget(parent) {
    using namespace controls;
    setObjectName(QStringLiteral("frmVlk4MeasPar"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Form1"));
    resize(twipsToPixels(6345), twipsToPixels(6855));

    FrameMeas = named(new QGroupBox(QStringLiteral("Mittaukset"), this), "FrameMeas");
    place(FrameMeas, 60, 60, 6225, 6735);
    std::array<const char*, measParPositions> positions{};
    std::copy(std::begin(measChannelNames), std::end(measChannelNames), positions.begin());
    // The fill stops one short of the end, which leaves the last position for "RPM"; the positions
    // between the named channels and that one show "--".
    std::fill(positions.begin() + measChannelCount, positions.end() - 1, "--");
    positions.back() = "RPM";
    ComboMeas.push_back(selector(FrameMeas, "ComboMeas", 0, positions));
    place(ComboMeas[0], 240, 300, 2535, 315);

    for (int i = 0; i < 4; ++i)
        txtMeas.push_back(textBox(FrameMeas, "txtMeas", i));
    ComboMeasType.push_back(selector(FrameMeas, "ComboMeasType", 0, measTypeEntries));
    // Same order as measFieldLabels, since label i and control i share a row. Rows are 420 apart:
    // the type list, i = 4, lands at 810 + 4 * 420 = 2490.
    QWidget* const channelControls[] = {txtMeas[0], txtMeas[1], txtMeas[2], txtMeas[3], ComboMeasType[0]};
    for (int i = 0; i < 5; ++i) {
        lblMeas.push_back(caption(FrameMeas, i, measFieldLabels[i]));
        place(lblMeas.back(), 240, 840 + i * 420, 1815, 285);
        place(channelControls[i], 2160, 810 + i * 420, 1815, 315);
    }
    txtMeasHighest = named(new QLineEdit(FrameMeas), "txtMeasHighest");
    place(txtMeasHighest, 4200, 810, 1095, 315);
    btnReset = button(FrameMeas, "btnReset", QStringLiteral("Reset"));
    place(btnReset, 5400, 780, 735, 375);
    btnMeasRead = button(FrameMeas, "btnMeasRead", QStringLiteral("read"));
    place(btnMeasRead, 4200, 2460, 900, 375);
    btnMeasWrite = button(FrameMeas, "btnMeasWrite", QStringLiteral("Write"));
    place(btnMeasWrite, 5235, 2460, 900, 375);

    FrameWarn = named(new QGroupBox(QStringLiteral("Warning"), FrameMeas), "FrameWarn");
    place(FrameWarn, 240, 3000, 5865, 3015);
    ComboWarnEnable.push_back(selector(FrameWarn, "ComboWarnEnable", 0, warnEnableEntries));
    ComboWarnEnable.push_back(selector(FrameWarn, "ComboWarnEnable", 1, warnTypeEntries));
    ComboWarnEnable.push_back(selector(FrameWarn, "ComboWarnEnable", 2, warnFuncEntries));
    for (int i = 0; i < 6; ++i)
        txtWarn.push_back(textBox(FrameWarn, "txtWarn", i));
    // Screen order, matching warnFieldLabels: lists and text boxes are mixed here, so row 3 is
    // ComboWarnEnable[2] and row 4 is txtWarn[1].
    QWidget* const warnControls[] = {ComboWarnEnable[0], ComboWarnEnable[1], txtWarn[0],
                                     ComboWarnEnable[2], txtWarn[1],         txtWarn[2]};
    for (int i = 0; i < 6; ++i) {
        // The captions carry on the numbering of the upper group, which took 0 to 4, so these are
        // lblMeas 5 to 10.
        lblMeas.push_back(caption(FrameWarn, 5 + i, warnFieldLabels[i]));
        place(lblMeas.back(), 120, 360 + i * 420, 1815, 285);
        place(warnControls[i], 2040, 330 + i * 420, 2175, 315);
    }
    // The right column, beside the limit, the function value and the delay.
    const int rightColumnRows[] = {2, 4, 5};
    // Boxes 3 to 5 sit on rows 2, 4 and 5, so box 3 is at 330 + 2 * 420 = 1170, level with
    // txtWarn[0]. They have no row in fieldControls, so the read and write steps do not touch
    // them.
    for (int i = 0; i < 3; ++i)
        place(txtWarn[size_t(3 + i)], 4440, 330 + rightColumnRows[i] * 420, 1215, 315);

    // The selectors' first entries are the page's values until something else is read or
    // chosen: "Write" sends them.
    for (QComboBox* c : {ComboMeasType[0], ComboWarnEnable[0], ComboWarnEnable[1], ComboWarnEnable[2]})
        setControlKnown(c, true);
    channelParameters(0); // tags and edit tracking from the start

    for (QPushButton* b : {btnMeasRead, btnMeasWrite, btnReset})
        registerSequenceStarter(b);
    connect(btnMeasRead, &QPushButton::clicked, this, [this] { btnMeasRead_Click(); });
    connect(btnMeasWrite, &QPushButton::clicked, this, [this] { btnMeasWrite_Click(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnReset_Click(); });
    // Starts the window far off to the left, keeping its height on the screen.
    move(twipsToPixels(-30000), y());
}

// The list position itself is the channel number, so the order of the entries matters. A negative
// result means no entry is chosen.
int frmVlk4MeasPar::selectedChannel() const {
    return listIndex(ComboMeas[0]);
}

// Binds the page's controls to channel c. Each address is the field's table start for that channel
// plus the field's offset, so it has to be worked out again whenever the channel changes. Entry f
// of the result is field f, which the steps rely on.
std::vector<BoundParameter> frmVlk4MeasPar::channelParameters(int c) {
    std::vector<PageParameter> table;
    for (int f = 0; f < measFieldsPerChannel; ++f) {
        const MeasChannelField& field = measChannelFields[f];
        table.push_back({static_cast<int16_t>(field.table(c) + field.offset), field.type, field.type,
                         fieldControls[f].name, fieldControls[f].index, field.tag});
    }
    return bindParameters(this, table);
}

// Shared by the three buttons. Without a chosen channel it shows a message and returns 0 before
// any address is worked out; otherwise the result is that of the sequence.
int16_t frmVlk4MeasPar::runChannel(int c, std::span<const PageStep> steps) {
    if (c < 0) {
        Prompts::message(measNoChannelText, MsgButtons::OK, MsgIcon::Exclamation);
        return 0;
    }
    Sequence s;
    s.append(channelParameters(c), steps);
    return runSequence(s);
}

int16_t frmVlk4MeasPar::btnMeasRead_Click() {
    return runChannel(selectedChannel(), measSteps().read);
}

int16_t frmVlk4MeasPar::btnMeasWrite_Click() {
    return runChannel(selectedChannel(), measSteps().write);
}

int16_t frmVlk4MeasPar::btnReset_Click() {
    const int c = selectedChannel();
    // With no channel chosen the box keeps its text, and runChannel below gives the message.
    // Otherwise the zero has to be in the box before the run, as the reset step writes the peak
    // from there.
    if (c >= 0) {
        txtMeasHighest->setText(QStringLiteral("0"));
        setControlKnown(txtMeasHighest, true); // the user's own value
    }
    return runChannel(c, measSteps().reset);
}
