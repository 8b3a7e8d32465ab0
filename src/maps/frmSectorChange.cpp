/*
 * Shows a map's two axes as two rows of 32 boxes, fetches them from the ECU and writes them back.
 * An answer does not go straight into a box: it reaches the editor's grid and read marks, and
 * update() copies texts and marks together from there. "Read" therefore sends its requests, waits
 * on the marks and then calls update(). "Write" passes three gates before its first word goes out,
 * namely known axes, valid boxes, and an open port with no other transfer running. Both handlers
 * let events run between packets, so they hold a guarded pointer to the dialog and stop when the
 * pump tells them to.
 */
#include "frmSectorChange.h"

#include "basic/numbers.h"
#include "frmBaseMap2.h"
#include "link/compacket.h"
#include "link/host.h"
#include "link/params.h"
#include "link/protocol.h"
#include "link/sequence.h"
#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/flexgrid.h"
#include "platform/pacer.h"
#include "platform/prompts.h"
#include "platform/screenfit.h"

#include <QFont>
#include <QLineEdit>
#include <cmath>
#include <optional>

using namespace controls;

namespace {

constexpr int breakpoints = 32;
constexpr int axisCount = 2;
constexpr double rowLeft = 240;
constexpr double boxHeight = 345;
constexpr double windowHeight = 2220;
constexpr int axisPauseMs = 50;
constexpr int answerWaitMs = 500;
constexpr int writePauseMs = 15;

// A box shows the widest breakpoint an axis holds, five digits (65535), whole; the 32 boxes of
// a row stand side by side with rowLeft on either side of the row.
struct BoxLook {
    double width; // twips
    double points;
};
constexpr BoxLook designedBoxes{615, 8.25};
// A step smaller, for screens narrower than the designed window (1344 pixels): 1248 pixels.
constexpr BoxLook narrowBoxes{570, 7.5};

// For the designed boxes this gives 240 + 32 * 615 + 240 = 20160 twips, which at 15 twips a pixel
// is 1344 pixels; the narrow ones give 18720 twips, or 1248 pixels.
constexpr double windowWidth(const BoxLook& look) {
    return rowLeft + breakpoints * look.width + rowLeft;
}

// One row of boxes at top; fitScreenWidth places them side by side.
std::vector<QLineEdit*> boxRow(QWidget* parent, const char* name, double top) {
    std::vector<QLineEdit*> boxes;
    for (int i = 0; i < breakpoints; ++i) {
        QLineEdit* box = element(new QLineEdit(parent), name, i);
        place(box, rowLeft, top, designedBoxes.width, boxHeight);
        boxes.push_back(box);
    }
    return boxes;
}

// Why a box cannot be written as a breakpoint; nothing for an empty box or a whole number
// 0..65535.
std::optional<QString> refusal(const QLineEdit* box) {
    // Text that cannot be converted throws; the empty handler lets it fall through to the same
    // refusal as a number out of range, so the user reads one wording for both.
    try {
        const std::optional<Value> value = controlWriteValue(box, parWord);
        if (!value) return std::nullopt;
        if (frmSectorChange::writableBreakpoint(value->toDouble())) return std::nullopt;
    } catch (const std::exception&) {
    }
    return frmSectorChange::notWritableText(box->text()) + QStringLiteral("; nothing written");
}

} // namespace

frmSectorChange::frmSectorChange(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSectorChange"));
    setWindowTitle(QStringLiteral("Form1"));
    lblRpm = label(this, "Label1", QStringLiteral("RPM sectors"));
    lblRpm->move(twipsToPixels(240), twipsToPixels(120));
    lblLoad = label(this, "Label2", QStringLiteral("Load sectors"));
    lblLoad->move(twipsToPixels(240), twipsToPixels(840));
    txtXSectors = boxRow(this, "txtXSectors", 360);
    txtYSectors = boxRow(this, "txtYSectors", 1080);
    btnRead = button(this, "btnRead", QStringLiteral("Read"));
    place(btnRead, 1080, 1680, 1575, 375);
    btnWrite = button(this, "btnWrite", QStringLiteral("Write"));
    place(btnWrite, 3360, 1680, 1695, 375);
    // Has to follow both boxRow calls, since it indexes all 32 boxes of each row.
    fitScreenWidth(availableScreenWidth(owner));
    registerSequenceStarter(btnRead);
    registerSequenceStarter(btnWrite);
    connect(btnRead, &QPushButton::clicked, this, [this] { btnRead_Click(); });
    connect(btnWrite, &QPushButton::clicked, this, [this] { btnWrite_Click(); });
}

bool frmSectorChange::writableBreakpoint(double value) {
    // The comparison with floor turns away fractions (12.5 against 12) and NaN, which equals
    // nothing; the upper bound turns away infinity. 65535 is the most an unsigned word holds.
    return value == std::floor(value) && value >= 0 && value <= 65535;
}

QString frmSectorChange::notWritableText(const QString& text) {
    return QStringLiteral("\"") + text + QStringLiteral("\" is not a whole number 0..65535");
}

void frmSectorChange::fitScreenWidth(int pixels) {
    // The frame's pixels are added because the layout width covers the inside of the window only,
    // while the screen has to hold both.
    const BoxLook& look =
        twipsToPixels(windowWidth(designedBoxes)) + windowFramePixels <= pixels ? designedBoxes : narrowBoxes;
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSizeF(look.points);
    bold.setBold(true);
    for (const auto* row : {&txtXSectors, &txtYSectors})
        for (int i = 0; i < breakpoints; ++i) {
            QLineEdit* box = (*row)[size_t(i)];
            box->setFont(bold);
            // Only the left edge and width change with the look; the top is read back from the
            // box, so the method can run again for another screen. Box 31 starts at 240 + 31 * 615
            // = 19305 twips as designed, at 17910 when narrow.
            place(box, rowLeft + i * look.width, topOf(box), look.width, boxHeight);
        }
    fitWindowToScreenWidth(this, QSize(twipsToPixels(windowWidth(look)), twipsToPixels(windowHeight)),
                           pixels);
}

void frmSectorChange::update() {
    // Without an editor the texts and both flags stay as they were; the flags start false, so a
    // dialog never filled cannot write.
    if (!parent) return;
    for (int i = 0; i < breakpoints; ++i) {
        // Row 0 and column 0 of the grid hold the axes and share the corner cell, hence i + 1: box
        // 0 takes grid column 1 for RPM and grid row 1 for load.
        txtXSectors[size_t(i)]->setText(parent->fg->TextMatrix(0, i + 1));
        txtYSectors[size_t(i)]->setText(parent->fg->TextMatrix(i + 1, 0));
    }
    const MapReadMarks& marks = parent->mapData().readMarks;
    // Taken in the same call as the texts, so the flags describe what the boxes show even when the
    // editor's marks move on afterwards.
    rpmFilledKnown_ = marks.rpmAxisKnown();
    loadFilledKnown_ = marks.loadAxisKnown();
}

QStringList frmSectorChange::unknownAxes() const {
    const MapReadMarks* marks = parent ? &parent->mapData().readMarks : nullptr;
    QStringList unknown;
    if (!marks || !marks->rpmAxisKnown()) unknown << lblRpm->text();
    if (!marks || !marks->loadAxisKnown()) unknown << lblLoad->text();
    return unknown;
}

QStringList frmSectorChange::axesNotFilledKnown() const {
    // Joins two conditions: an axis must be known now and must have been known when the boxes were
    // filled. If the RPM answer comes after the wait has run out, the marks turn known but
    // rpmFilledKnown_ stays false, and the axis is still named until the next update(). The
    // contains() tests keep a name from appearing twice, and prepend keeps RPM ahead of load.
    QStringList unknown = unknownAxes();
    if (!rpmFilledKnown_ && !unknown.contains(lblRpm->text())) unknown.prepend(lblRpm->text());
    if (!loadFilledKnown_ && !unknown.contains(lblLoad->text())) unknown << lblLoad->text();
    return unknown;
}

void frmSectorChange::btnRead_Click() {
    // Events run during the waits below and may destroy the dialog; the pointer then turns null,
    // and no member may be touched after that.
    const QPointer<frmSectorChange> self(this);
    // Held until the handler returns, so the requests and the wait for their answers count as one
    // transfer.
    const SequenceRun run;
    if (!run) {
        setWindowTitle(sequenceBusyText);
        return;
    }
    if (!hostPortOpen()) {
        sleepMs(answerWaitMs);
        update();
        setWindowTitle(notConnectedText);
        return;
    }
    // From here on an axis is not known to be the ECU's until it comes again.
    if (parent) parent->axesReadStarts();
    // Sends one axis request and pumps events before and after the pause; false from either pump
    // ends the read at once, so the second request is not sent after a stop.
    auto request = [&](const QString& caption, uint8_t kind) {
        setWindowTitle(caption);
        sendComPacket(reqMapRead, {uint8_t(MapId), kind, 0, 0});
        if (!pumpTransferOrSayWhy(self)) return false;
        sleepMs(axisPauseMs);
        return pumpTransferOrSayWhy(self);
    };
    if (!request(QStringLiteral("Downloading data: 0 %"), loadAxisKind)) return;
    if (!request(QStringLiteral("Downloading data: 50 %"), rpmAxisKind)) return;
    // Ends early once both axes are known, the transfer is stopped or the dialog is gone. The
    // first test must stay first, because unknownAxes() reads members.
    awaitAnswers([&] { return !self || transferStopped() || unknownAxes().isEmpty(); }, answerWaitMs);
    if (!self) return;
    // Runs before the stop is looked at, so that boxes and flags match whatever did arrive, even
    // after a transfer cut short.
    update();
    if (transferStopped()) {
        setWindowTitle(transferStoppedText());
        return;
    }
    const QStringList missing = unknownAxes();
    QString caption = QStringLiteral("Downloading data: %1 of %2 axes received")
                          .arg(axisCount - missing.size())
                          .arg(axisCount);
    if (!missing.isEmpty())
        caption +=
            QStringLiteral(", ") + missing.join(QStringLiteral(" and ")) + QStringLiteral(" not read whole");
    setWindowTitle(caption);
}

bool frmSectorChange::btnWrite_Click() {
    const QPointer<frmSectorChange> self(this);
    // Boxes the ECU did not fill would put defaults or stale values over its axes: what counts
    // is what the boxes got, not what the grid holds now.
    if (const QStringList unknown = axesNotFilledKnown(); !unknown.isEmpty()) {
        const QString why =
            unknown.join(QStringLiteral(" and ")) +
            QStringLiteral(" not read whole from the ECU: press \"Read\" first; nothing written");
        setWindowTitle(why);
        Prompts::message(MapName + QStringLiteral(": ") + why, MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // Ties a row of boxes to its caption and its EEPROM offset function, so that checking and
    // writing go through the same table, RPM first.
    struct Axis {
        const std::vector<QLineEdit*>& boxes;
        const QLabel* label;
        int32_t (*offset)(int16_t, int);
    };
    const Axis axes[] = {{txtXSectors, lblRpm, &rpmAxisOffset}, {txtYSectors, lblLoad, &loadAxisOffset}};
    // The ECU restarts with whatever the write left in its EEPROM: an axis is written whole or
    // not at all.
    int filled = 0;
    // All 64 boxes are checked before anything is sent; a bad box found while writing would leave
    // an axis half replaced. numberText(i + 1) counts boxes from 1 for the user.
    for (const Axis& axis : axes)
        for (int i = 0; i < breakpoints; ++i) {
            const QLineEdit* box = axis.boxes[size_t(i)];
            if (const std::optional<QString> why = refusal(box)) {
                setWindowTitle(axis.label->text() + QStringLiteral(" ") + numberText(i + 1) +
                               QStringLiteral(": ") + *why);
                return false;
            }
            // Empty boxes pass the check but are not counted: with two of them empty the final
            // caption says 62 of 64.
            filled += int(!box->text().isEmpty());
        }
    if (!hostPortOpen()) {
        setWindowTitle(notConnectedText);
        return false;
    }
    // Taken after the checks, so a refused write never occupies the line.
    const SequenceRun run(SequenceRun::Kind::writes);
    if (!run) {
        setWindowTitle(sequenceBusyText);
        return false;
    }
    for (const Axis& axis : axes)
        for (int i = 0; i < breakpoints; ++i) {
            // A box edited meanwhile into something else is left out.
            skipOnError(
                [&] { writeParam(int16_t(axis.offset(MapId, i)), axis.boxes[size_t(i)], parWord, 0, 0); });
            // Paces the words; over 64 boxes the pauses alone take 960 ms, and empty boxes wait as
            // well.
            sleepMs(writePauseMs);
            // The line lost or Disconnect pressed: no restart with half an axis written.
            if (!pumpTransferOrSayWhy(self)) return false;
        }
    // Reached only when the loop has gone through both axes without a stop.
    sendComPacket(reqApplyGroup, {255, 0});
    setWindowTitle(QStringLiteral("%1 of %2 breakpoints written, ECU restarting")
                       .arg(filled)
                       .arg(axisCount * breakpoints));
    return true;
}
