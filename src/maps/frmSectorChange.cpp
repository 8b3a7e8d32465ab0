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

#include <QFont>
#include <QLineEdit>
#include <cmath>
#include <optional>

using namespace controls;

namespace {

constexpr int breakpoints = 32;
// A box shows the widest breakpoint an axis holds, five digits (65535), whole in bold 8.25 pt;
// the 32 boxes of a row stand side by side, so the row still fits a screen 1366 pixels wide.
constexpr double rowLeft = 240;
constexpr double boxWidth = 615;
constexpr double boxHeight = 345;
constexpr double boxGap = 0;
constexpr double windowWidth = rowLeft + breakpoints * boxWidth + (breakpoints - 1) * boxGap + rowLeft;
constexpr int axisPauseMs = 50;
constexpr int answerWaitMs = 500;
constexpr int writePauseMs = 15;

// One row of boxes, element 0 at (left, top), each next one a gap to the right of the previous.
std::vector<QLineEdit*> boxRow(QWidget* parent, const char* name, double left, double top) {
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    std::vector<QLineEdit*> boxes;
    for (int i = 0; i < breakpoints; ++i) {
        QLineEdit* box = element(new QLineEdit(parent), name, i);
        box->setFont(bold);
        place(box, left + i * (boxWidth + boxGap), top, boxWidth, boxHeight);
        boxes.push_back(box);
    }
    return boxes;
}

// Why a box cannot be written as a breakpoint; nothing for an empty box or a whole number
// 0..65535.
std::optional<QString> refusal(const QLineEdit* box) {
    try {
        const std::optional<Value> value = controlWriteValue(box, parWord);
        if (!value) return std::nullopt;
        const double v = value->toDouble();
        if (v == std::floor(v) && v >= 0 && v <= 65535) return std::nullopt;
    } catch (const std::exception&) {
    }
    return QStringLiteral("\"") + box->text() +
           QStringLiteral("\" is not a whole number 0..65535; nothing written");
}

} // namespace

frmSectorChange::frmSectorChange(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSectorChange"));
    setWindowTitle(QStringLiteral("Form1"));
    setSizeTwips(this, windowWidth, 2220);
    lblRpm = label(this, "Label1", QStringLiteral("RPM sectors"));
    lblRpm->move(twipsToPixels(240), twipsToPixels(120));
    lblLoad = label(this, "Label2", QStringLiteral("Load sectors"));
    lblLoad->move(twipsToPixels(240), twipsToPixels(840));
    txtXSectors = boxRow(this, "txtXSectors", rowLeft, 360);
    txtYSectors = boxRow(this, "txtYSectors", rowLeft, 1080);
    btnRead = button(this, "btnRead", QStringLiteral("Read"));
    place(btnRead, 1080, 1680, 1575, 375);
    btnWrite = button(this, "btnWrite", QStringLiteral("Write"));
    place(btnWrite, 3360, 1680, 1695, 375);
    registerSequenceStarter(btnRead);
    registerSequenceStarter(btnWrite);
    connect(btnRead, &QPushButton::clicked, this, [this] { btnRead_Click(); });
    connect(btnWrite, &QPushButton::clicked, this, [this] { btnWrite_Click(); });
}

void frmSectorChange::update() {
    if (!parent) return;
    for (int i = 0; i < breakpoints; ++i) {
        txtXSectors[size_t(i)]->setText(parent->fg->TextMatrix(0, i + 1));
        txtYSectors[size_t(i)]->setText(parent->fg->TextMatrix(i + 1, 0));
    }
}

void frmSectorChange::btnRead_Click() {
    const QPointer<frmSectorChange> self(this);
    const SequenceRun run;
    if (!run) {
        setWindowTitle(sequenceBusyText);
        return;
    }
    if (hostPortOpen()) {
        auto request = [&](const QString& caption, uint8_t kind) {
            setWindowTitle(caption);
            sendComPacket(reqMapRead, {uint8_t(MapId), kind, 0, 0});
            if (!pumpTransferOrSayWhy(self)) return false;
            sleepMs(axisPauseMs);
            return pumpTransferOrSayWhy(self);
        };
        if (!request(QStringLiteral("Downloading data: 0 %"), loadAxisKind)) return;
        if (!request(QStringLiteral("Downloading data: 50 %"), rpmAxisKind)) return;
    }
    sleepMs(answerWaitMs);
    update();
}

bool frmSectorChange::btnWrite_Click() {
    const QPointer<frmSectorChange> self(this);
    struct Axis {
        const std::vector<QLineEdit*>& boxes;
        const QLabel* label;
        int32_t (*offset)(int16_t, int);
    };
    const Axis axes[] = {{txtXSectors, lblRpm, &rpmAxisOffset}, {txtYSectors, lblLoad, &loadAxisOffset}};
    // The ECU restarts with whatever the write left in its EEPROM: an axis is written whole or
    // not at all.
    for (const Axis& axis : axes)
        for (int i = 0; i < breakpoints; ++i)
            if (const std::optional<QString> why = refusal(axis.boxes[size_t(i)])) {
                setWindowTitle(axis.label->text() + QStringLiteral(" ") + numberText(i + 1) +
                               QStringLiteral(": ") + *why);
                return false;
            }
    if (!hostPortOpen()) {
        setWindowTitle(notConnectedText);
        return false;
    }
    const SequenceRun run;
    if (!run) {
        setWindowTitle(sequenceBusyText);
        return false;
    }
    for (const Axis& axis : axes)
        for (int i = 0; i < breakpoints; ++i) {
            // A box edited meanwhile into something else is left out.
            skipOnError(
                [&] { writeParam(int16_t(axis.offset(MapId, i)), axis.boxes[size_t(i)], parWord, 0, 0); });
            sleepMs(writePauseMs);
            // The line lost or Disconnect pressed: no restart with half an axis written.
            if (!pumpTransferOrSayWhy(self)) return false;
        }
    sendComPacket(reqApplyGroup, {255, 0});
    return true;
}
