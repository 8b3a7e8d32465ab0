/*
 * Builds the page of the sixteen measuring channels, each with its own frame of the same controls,
 * and shows the frame of the selected tab. The channel number k ties everything together: it is
 * the index of the tab, of the frame, of the per-channel controls and of the step lists. One
 * description, made at first use, holds the parameter table and the lists for reading, writing and
 * resetting; its steps name parameters by position, channel after channel. Before a channel is
 * written its scale is checked, and a scale of zero keeps the channel from being sent.
 */
#include "frmVlk4MeasParNew.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "frmScalingCalc.h"
#include "link/binding.h"
#include "link/params.h"
#include "platform/controls.h"
#include "platform/prompts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <array>
#include <exception>

namespace {

// Indexed by channel. Besides the tabs, the message about refused channels takes its names from
// here.
const char* const tabCaptions[measChannelCount] = {
    "KType1", "Ktype2", "Volt 5V", "Knock1", "Knock2", "Throttle", "Pressure2", "Volt 12V",
    "Toil",   "AD9",    "MAP",     "AD11",   "Lambda", "Tair2",    "Twater",    "Tair"};
// The controls of a channel's parameters, in the order of measChannelFields.
const char* const fieldControls[] = {"txtMeasScale",    "txtMeasLowOffset", "txtMeasHighOffset",
                                     "txtMeasFilt",     "ComboMeasType",    "txtMeasHighest",
                                     "ComboWarnEnable", "ComboWarnType",    "txtWarnLimitValue",
                                     "ComboWarnFunc",   "txtWarnFuncVal",   "txtWarnDelay"};
// Checks the number of names but not their order: two names swapped would still compile and tie
// both parameters to the wrong controls.
static_assert(std::size(fieldControls) == std::size(measChannelFields));
constexpr int readAllPauseMs = 50;

// The table holds all fields of channel 0, then those of channel 1, and so on. With twelve fields
// per channel, field 3 of channel 2 is at 2 * 12 + 3 = 27.
constexpr int parameterOf(int channel, int field) {
    return channel * measFieldsPerChannel + field;
}

// The page's table and the step lists of its buttons, made once.
struct MeasDescription {
    std::vector<PageParameter> parameters;
    // write is for the button of one channel and ends with the group step; writeInAll has the same
    // writes without it. reset holds just the write of the peak value.
    std::array<std::vector<PageStep>, measChannelCount> read, write, writeInAll, reset;
    std::vector<PageStep> readAll;
};

// The local static is filled at the first call and lives until the program ends, so references to
// its lists stay valid for the page.
const MeasDescription& measDescription() {
    static const MeasDescription d = [] {
        MeasDescription m;
        for (int k = 0; k < measChannelCount; ++k) {
            for (int f = 0; f < measFieldsPerChannel; ++f) {
                const MeasChannelField& field = measChannelFields[f];
                // The rows are pushed in the order that parameterOf computes, so the two loops
                // must not be exchanged. The number of a row is the base of the channel's table
                // plus the offset of the field.
                m.parameters.push_back({static_cast<int16_t>(field.table(k) + field.offset), field.type,
                                        field.type, fieldControls[f], k, field.tag});
                m.read[size_t(k)].push_back(readStep(parameterOf(k, f)));
                m.readAll.push_back(readStep(parameterOf(k, f)));
                // The peak is read like the other fields but left out of both write lists;
                // otherwise writing the settings would also send back the peak shown on the page.
                // Only reset writes it.
                if (f == measPeakField) continue;
                m.write[size_t(k)].push_back(writeStep(parameterOf(k, f)));
                m.writeInAll[size_t(k)].push_back(writeStep(parameterOf(k, f)));
            }
            m.write[size_t(k)].push_back(groupStep(measWriteGroupCode));
            m.reset[size_t(k)].push_back(writeStep(parameterOf(k, measPeakField)));
            // One pause and one pump per channel, not per field: sixteen channels add 16 * 50 =
            // 800 ms.
            m.readAll.push_back(sleepStep(readAllPauseMs));
            m.readAll.push_back(pumpStep());
        }
        return m;
    }();
    return d;
}

// The first entry is selected from the start, so the shown text does not tell whether a value was
// read. controlKnown answers that.
QComboBox* selector(QWidget* parent, const char* name, int k, std::span<const char* const> entries) {
    QComboBox* c = controls::element(controls::list(parent, name), name, k);
    for (const char* entry : entries)
        c->addItem(QString::fromUtf8(entry));
    c->setCurrentIndex(0);
    return c;
}

QLineEdit* textBox(QWidget* parent, const char* name, int k) {
    return controls::element(new QLineEdit(parent), name, k);
}

QLabel* caption(QWidget* parent, const char* name, int index, const char* text) {
    return controls::element(new QLabel(QString::fromUtf8(text), parent), name, index);
}

// The tab strip is 600 high, so the frames begin 120 below it. TabStrip1_Click uses the same value
// when it moves a frame.
constexpr double frameTop = 720;

} // namespace

frmVlk4MeasParNew::frmVlk4MeasParNew(QWidget* parent) : ParameterPage("frmVlk4MeasParNew", parent) {
    using namespace controls;
    resize(twipsToPixels(11550), twipsToPixels(10365));
    TabStrip1 = named(new QTabBar(this), "TabStrip1");
    place(TabStrip1, 0, 0, 11400, 600);
    for (const char* c : tabCaptions)
        TabStrip1->addTab(QString::fromLatin1(c));

    for (int k = 0; k < measChannelCount; ++k) {
        auto* frame = element(new QGroupBox(QStringLiteral("Mittaukset"), this), "FrameMeas", k);
        place(frame, 0, frameTop, 7935, 7215);
        FrameMeas.push_back(frame);
        showsUnderTab(frame, TabStrip1, k);
        // Offers a single entry, the name of the channel, which helpText later reads back from
        // here.
        ComboMeas.push_back(selector(frame, "ComboMeas", k, std::span(&measChannelNames[k], 1)));
        place(ComboMeas.back(), 240, 300, 2535, 315);

        // Each control goes into its member vector and into this local list at once; a braced list
        // is evaluated from left to right. The order has to match measFieldLabels, because
        // position i picks both the label and the row.
        std::vector<QWidget*> channelControls = {
            txtMeasScale.emplace_back(textBox(frame, "txtMeasScale", k)),
            txtMeasLowOffset.emplace_back(textBox(frame, "txtMeasLowOffset", k)),
            txtMeasHighOffset.emplace_back(textBox(frame, "txtMeasHighOffset", k)),
            txtMeasFilt.emplace_back(textBox(frame, "txtMeasFilt", k)),
            ComboMeasType.emplace_back(selector(frame, "ComboMeasType", k, measTypeEntries)),
        };
        for (int i = 0; i < int(channelControls.size()); ++i) {
            // Five labels per channel in one running vector: label 2 of channel 3 has index 5 * 3
            // + 2 = 17, which is also its place in lblMeas.
            lblMeas.push_back(caption(frame, "lblMeas", 5 * k + i, measFieldLabels[i]));
            place(lblMeas.back(), 240, 840 + i * 420, 1815, 285);
            place(channelControls[size_t(i)], 2160, 810 + i * 420, 1815, 315);
        }
        txtMeasHighest.push_back(textBox(frame, "txtMeasHighest", k));
        place(txtMeasHighest.back(), 4320, 810, 1575, 315);
        btnReset.push_back(element(new QPushButton(QStringLiteral("Reset"), frame), "btnReset", k));
        place(btnReset.back(), 6000, 780, 975, 375);
        btnMeasRead.push_back(element(new QPushButton(QStringLiteral("read"), frame), "btnMeasRead", k));
        place(btnMeasRead.back(), 4320, 2460, 1215, 375);
        btnMeasWrite.push_back(element(new QPushButton(QStringLiteral("Write"), frame), "btnMeasWrite", k));
        place(btnMeasWrite.back(), 5640, 2460, 1215, 375);

        auto* warn = element(new QGroupBox(QStringLiteral("Warning"), frame), "FrameWarn", k);
        place(warn, 240, 3000, 7455, 3015);
        FrameWarn.push_back(warn);
        // Same scheme as above with six controls, in the order of warnFieldLabels; label i of
        // channel k has index 6k + i.
        const std::vector<QWidget*> warnControls = {
            ComboWarnEnable.emplace_back(selector(warn, "ComboWarnEnable", k, warnEnableEntries)),
            ComboWarnType.emplace_back(selector(warn, "ComboWarnType", k, warnTypeEntries)),
            txtWarnLimitValue.emplace_back(textBox(warn, "txtWarnLimitValue", k)),
            ComboWarnFunc.emplace_back(selector(warn, "ComboWarnFunc", k, warnFuncEntries)),
            txtWarnFuncVal.emplace_back(textBox(warn, "txtWarnFuncVal", k)),
            txtWarnDelay.emplace_back(textBox(warn, "txtWarnDelay", k)),
        };
        for (int i = 0; i < int(warnControls.size()); ++i) {
            lblWarn.push_back(caption(warn, "lblWarn", 6 * k + i, warnFieldLabels[i]));
            place(lblWarn.back(), 120, 360 + i * 420, 1815, 285);
            place(warnControls[size_t(i)], 2040, 330 + i * 420, 2535, 315);
        }
    }
    btnReadAll = button(this, "btnReadAll", QStringLiteral("LUE KAIKKI"));
    place(btnReadAll, 8160, 1080, 1815, 495);
    btnHelp = button(this, "btnHelp", QStringLiteral("Ohje"));
    place(btnHelp, 8160, 1680, 1815, 495);
    btnScaleHelp = button(this, "btnScaleHelp", QStringLiteral("skaalaus laskin"));
    place(btnScaleHelp, 8160, 2280, 1815, 495);

    const MeasDescription& d = measDescription();
    bindTable(d.parameters);
    readLists = {d.readAll};
    readDoneText = QStringLiteral("MEASUREMENTS read DONE. ");
    connectButton(btnReadAll, d.readAll);
    for (int k = 0; k < measChannelCount; ++k) {
        connectButton(btnMeasRead[size_t(k)], d.read[size_t(k)]);
        // Writing and resetting have work to do before their steps run, the zero check and the
        // setting of the peak, so they go through handlers instead of connectButton.
        registerSequenceStarter(btnMeasWrite[size_t(k)]);
        registerSequenceStarter(btnReset[size_t(k)]);
        connect(btnMeasWrite[size_t(k)], &QPushButton::clicked, this, [this, k] { btnMeasWrite_Click(k); });
        connect(btnReset[size_t(k)], &QPushButton::clicked, this, [this, k] { btnReset_Click(k); });
    }
    connect(btnHelp, &QPushButton::clicked, this, &frmVlk4MeasParNew::btnHelp_Click);
    connect(btnScaleHelp, &QPushButton::clicked, this, &frmVlk4MeasParNew::btnScaleHelp_Click);
    connect(TabStrip1, &QTabBar::currentChanged, this, [this](int) { TabStrip1_Click(); });
    // The first tab became the selected one when it was added, before the signal was connected, so
    // the matching frame has to be shown by a direct call.
    TabStrip1_Click();
}

// Asks the strip for its selection rather than taking it as an argument, which lets the
// constructor call it too. With no tab selected the index is -1 and every frame is hidden.
void frmVlk4MeasParNew::TabStrip1_Click() {
    const int selected = TabStrip1->currentIndex();
    for (int k = 0; k < measChannelCount; ++k) {
        QGroupBox* frame = FrameMeas[size_t(k)];
        if (k == selected) {
            frame->move(0, twipsToPixels(frameTop));
            frame->show();
        } else {
            frame->hide();
        }
    }
}

// Judges the text of the box as it would be sent: decimal comma turned into a dot, number parsed,
// then narrowed to single. A scale of 1e-50 lies below the smallest single, about 1.4e-45, and so
// counts as zero.
bool frmVlk4MeasParNew::scaleIsZero(int k) const {
    try {
        // The scale goes out as a single: one too small for it is 0 too.
        return toSingle(leadingNumber(toDotDecimal(txtMeasScale[size_t(k)]->text()))) == 0;
    } catch (const std::exception&) {
        return false; // beyond any number: the write refuses it as it refuses any value that does not fit
    }
}

void frmVlk4MeasParNew::btnMeasWrite_Click(int k) {
    // The check comes before any step is queued, so a refused channel is not sent in part.
    if (scaleIsZero(k)) {
        Prompts::message(measZeroScaleText, MsgButtons::OK, MsgIcon::Critical);
        return;
    }
    runSequence(operation(measDescription().write[size_t(k)]));
}

void frmVlk4MeasParNew::btnReset_Click(int k) {
    QLineEdit* peak = txtMeasHighest[size_t(k)];
    peak->setText(QStringLiteral("0"));
    // Writes skip a value that was never read, so without this mark a reset before the first read
    // would send nothing.
    setControlKnown(peak, true); // the user's own value
    runSequence(operation(measDescription().reset[size_t(k)]));
}

// Sorts the channels into three cases: a usable scale is written with a progress caption; a zero
// scale with known values is refused and reported; a zero scale with nothing known is passed on,
// and its writes are skipped.
Sequence frmVlk4MeasParNew::writeAllSequence() const {
    const MeasDescription& d = measDescription();
    Sequence s;
    QStringList refused;
    for (int k = 0; k < measChannelCount; ++k) {
        if (scaleIsZero(k)) {
            const std::vector<PageStep>& writes = d.writeInAll[size_t(k)];
            // One known field is enough to refuse the channel. The peak is not among these steps,
            // so a channel where just the peak was reset still counts as unknown.
            bool known = false;
            for (const PageStep& step : writes)
                known = known || controlKnown(parameters()[size_t(step.value)].control);
            if (known) {
                refused << QString::fromLatin1(tabCaptions[k]);
                // Hands over the number of writes dropped for this channel: eleven when it has
                // twelve fields, since the peak is not written.
                s.leaveOut(int(writes.size()));
            } else {
                // A channel never read nor edited has nothing to refuse: its writes are skipped
                // as any value never read is, and counted so.
                s.append(parameters(), writes);
            }
            continue;
        }
        s.append(parameters(), d.writeInAll[size_t(k)]);
        s.caption(QStringLiteral("Measurements Writing %1/16 DONE. ").arg(k), window(), true);
    }
    // The refused channels are gathered into one message after the writes of the others, so it
    // does not interrupt them. Channels 0 and 5 would be listed as "KType1, Throttle".
    if (!refused.isEmpty())
        s.message(measZeroScaleText + QStringLiteral(" ") + refused.join(QStringLiteral(", ")),
                  MsgIcon::Critical);
    s.caption(QStringLiteral("Measurements Write DONE. "), window(), true);
    return s;
}

QString frmVlk4MeasParNew::helpText() const {
    // Counts from 1 while tabs and vectors count from 0: 11 is the MAP tab at index 10, 9 is Toil
    // at index 8, and 14 to 16 are Tair2, Twater and Tair. Needs a selected tab, as n - 1 indexes
    // ComboMeas.
    const int n = TabStrip1->currentIndex() + 1;
    const QString name = ComboMeas[size_t(n - 1)]->currentText();
    if (n == 11)
        return QStringLiteral("MAP ohje (") + name +
               QStringLiteral("):\r\nYleisimmät arvot VAG 3bar skaalaus 0.68");
    if (n == 9 || n >= 14)
        return QStringLiteral("Lämpötila ohje (") + name +
               QStringLiteral(
                   "):\r\nVAlitse tyypiksi NTC ja aseta alakorjausarvoksi lamplötila-anturin 25C "
                   "vastusarvo.Yleensä se on noin 1000-3000. Aseta arvo kohdalleen kun moottori on "
                   "kylmä ja tiedät sen lämpötilan.Yläkorjausarvo on ohjaimen ylösvetovastuksen "
                   "vastusarvo, 1000.");
    return QStringLiteral("help") + QString::number(n - 1);
}

void frmVlk4MeasParNew::btnHelp_Click() {
    Prompts::message(helpText(), MsgButtons::OK, MsgIcon::None);
}

void frmVlk4MeasParNew::btnScaleHelp_Click() {
    frmScalingCalc& calculator = frmScalingCalc::load();
    // The calculator may already be open behind other windows; show() alone would leave it there,
    // so it is also raised and activated.
    calculator.show();
    calculator.raise();
    calculator.activateWindow();
}
