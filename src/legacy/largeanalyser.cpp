/*
 * Both large map windows share one analyser page here: lambda setpoints stepped by key, saved to
 * and loaded from a text table, and a switch for the tuning agent. Each window builds a
 * LargeAnalyserPage from its grid and size on demand and hands its events to it, so the page
 * object carries no state between calls. The setpoints belong to the object that largeMapAnalyser
 * returns, and the boxes' tooltips mirror them; while nothing is installed the tooltips are the
 * only store. The frmMaps_Large methods further down let the agent work that window through its
 * own grid and check box.
 */
#include "largeanalyser.h"

#include "basic/numbers.h"
#include "basic/printlist.h"
#include "data/filedialogs.h"
#include "data/globals.h"
#include "data/tablefiles.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMaps_LargeV4.h"
#include "platform/locale.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <vector>

std::function<LargeMapAnalyser*()> largeMapAnalyser;

namespace {

LargeMapAnalyser* analyser() {
    // Calling an empty std::function throws, so it is tested first. Callers still have to check
    // the result for nullptr.
    return largeMapAnalyser ? largeMapAnalyser() : nullptr;
}

const QString lambdaFilter = QStringLiteral("All Files (*.lam)|*.lam");

// The number a lambda file's line begins with (blanks skipped, "." as the decimal point), or
// nothing when the line does not begin with one.
std::optional<double> lineSetpoint(const QString& line) {
    const QString t = line.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QChar first = t.front();
    // Accepts "14.7", "-1.5", ".5" and "-.5", but not a lone "-" or a word. A rejected line gives
    // nothing instead of a number, which lets loadLambda leave that cell alone.
    const bool startsNumber =
        first.isDigit() || ((first == '-' || first == '+' || first == '.') && t.size() > 1 &&
                            (t[1].isDigit() || (t[1] == '.' && t.size() > 2 && t[2].isDigit())));
    if (!startsNumber) return std::nullopt;
    return leadingNumber(t);
}

// A tooltip's setpoint: written in the system's number format, except the designed first box's
// "12.5".
double tipSetpoint(const QString& tip) {
    bool ok = false;
    const double value = localeNumber(tip, &ok);
    // leadingNumber is the fallback for text that localeNumber reports as unreadable through ok.
    return ok ? value : leadingNumber(tip);
}

// The page's keys, lambda buttons and "simple mode", the same in both windows.
template <class Window> void connectAnalyserControls(Window* w) {
    // The window is the context object of each connection here, so the lambdas holding w are
    // disconnected when it is destroyed.
    QObject::connect(w->txtInjAnalys, &TextBoxGrid::KeyDown, w,
                     [w](int index, int code, int shift) { w->txtInjAnalys_KeyDown(index, code, shift); });
    // Their file dialogs wait until a transfer or a received frame's handling they were
    // pressed in has ended.
    QObject::connect(w->btnSaveLambdaSetpoint, &QPushButton::clicked, w, [w] {
        const auto save = [w] { w->analyserPage().saveLambda(); };
        // A false result means the request was not taken over, so the dialog opens at once. On
        // true it must not be called here as well, or the user would be asked twice.
        if (!Prompts::askWhenNotHeld(w, save)) save();
    });
    QObject::connect(w->btnloadLambdaSetpoint, &QPushButton::clicked, w, [w] {
        const auto load = [w] { w->analyserPage().loadLambda(); };
        if (!Prompts::askWhenNotHeld(w, load)) load();
    });
    // The clicked signal comes from the user or from click(), not from setChecked, so setting this
    // box in code does not reach the analyser.
    QObject::connect(w->chkSimplemode, &QCheckBox::clicked, w, [w] {
        if (LargeMapAnalyser* a = analyser()) a->setSimpleMode(w->chkSimplemode->isChecked());
    });
}

} // namespace

double steppedSetpoint(double t, bool up) {
    if (up) return t >= 16 ? 16 : t + 0.1;
    // As with plus, the limit is tested on the old value: 10.05 goes down to 9.95, and the next
    // minus gives 10. A loaded 20 steps down to 19.9, but a plus brings it straight to 16.
    return t <= 10 ? 10 : t - 0.1;
}

QString lambdaFileNumber(float value) {
    // A table file's number: the sign place, the number and a blank; "." keeps the file
    // loadable whatever the system's separator.
    QString text = printItem(value);
    // Undone by nothing on loading: lineSetpoint expects the "." written here, while the tooltips
    // use the system's format.
    text.replace(systemDecimalPoint(), QChar('.'));
    return text;
}

void LargeAnalyserPage::keyDown(int index, int keyCode) const {
    // This also protects the remainders below: with no columns cells() is 0, so every index is
    // turned away before the division.
    if (index < 0 || index >= cells()) return;
    const int c = columns;
    switch (keyCode) {
    case 37:
        // With 20 columns, index 20 starts the second row and 20 % 20 is 0, so Left stays put;
        // Right stays put on index 19 because 19 + 1 is divisible by 20.
        if (index % c != 0) grid->setCellFocus(index - 1);
        return;
    case 38:
        if (index > c - 1) grid->setCellFocus(index - c);
        return;
    case 39:
        if ((index + 1) % c != 0) grid->setCellFocus(index + 1);
        return;
    case 40:
        if (index < cells() - c) grid->setCellFocus(index + c);
        return;
    case 187:
    case 189: {
        // The old value comes from the tooltip because the box's text may be showing the measured
        // lambda mean, which shadeAnalyserCells writes there.
        const double value = steppedSetpoint(tipSetpoint(grid->toolTip(index)), keyCode == 187);
        const QString text = numberText(value);
        grid->setToolTip(index, text);
        grid->setText(index, text);
        // Passed on last and narrowed to float. Without an analyser the tooltip set above is what
        // keeps the new value.
        if (LargeMapAnalyser* a = analyser()) a->Setpoint(float(value), index);
        return;
    }
    default:
        return;
    }
}

void LargeAnalyserPage::saveLambda() const {
    const QString path = Prompts::saveFile(QStringLiteral("Save Settings"), qtNameFilter(lambdaFilter));
    if (path.isEmpty()) return;
    LargeMapAnalyser* a = analyser();
    std::vector<Value> lines(size_t(cells()) + 1); // the table writer leaves the last entry out
    for (int i = 0; i < cells(); ++i) {
        // With no analyser installed the tooltips supply the values, so the page can be saved
        // either way.
        const float setpoint = a ? float(a->Setpointget(i).toDouble()) : float(tipSetpoint(grid->toolTip(i)));
        lines[size_t(i)] = Value(lambdaFileNumber(setpoint));
    }
    saveValueTable(path, lines);
}

void LargeAnalyserPage::loadLambda() const {
    const QString path = Prompts::openFile(QStringLiteral("Load Settings"), qtNameFilter(lambdaFilter));
    if (path.isEmpty()) return;
    std::vector<QString> lines(size_t(cells()) + 1);
    // A marker is needed because a blank line in the file is a valid, empty line: that one is
    // skipped, whereas an unreached one ends the loop.
    const QString unread = QStringLiteral("\x01"); // what no line of the file reached
    for (QString& line : lines)
        line = unread;
    loadLineTable(path, lines);
    LargeMapAnalyser* a = analyser();
    for (int k = 1; k <= cells(); ++k) {
        // Entry 0 is not used: cell 0 takes lines[1] and the last cell takes lines[cells()], hence
        // the extra element in the vector.
        const QString& line = lines[size_t(k)];
        if (line == unread) break;
        const std::optional<double> value = lineSetpoint(line);
        if (!value) continue;
        const float setpoint = float(*value);
        // The analyser gets the setpoint of every cell read, while the tooltip is set only where
        // the grid has a box for it.
        if (a) a->Setpoint(setpoint, k - 1);
        if (k - 1 < grid->count()) grid->setToolTip(k - 1, numberText(setpoint));
    }
}

void LargeAnalyserPage::showStoredSetpoints() const {
    LargeMapAnalyser* a = analyser();
    if (!a) return;
    for (int i = 0; i < cells() && i < grid->count(); ++i)
        grid->setToolTip(i, numberText(float(a->Setpointget(i).toDouble())));
}

void switchTuningAgent(QCheckBox* box) {
    LargeMapAnalyser* a = analyser();
    if (!a) return;
    // The hook goes in before the agent is switched on, so it is already in place if the agent
    // stops straight after starting. QPointer turns null when the box is destroyed, which keeps a
    // late call harmless to a closed window. The isChecked test matters because click() toggles:
    // on an unticked box it would tick it and start the agent again.
    if (box->isChecked())
        a->setAgentStopHook([guard = QPointer<QCheckBox>(box)] {
            if (guard && guard->isChecked()) guard->click();
        });
    a->setAgentEnable(box->isChecked());
    // Reads back the real outcome, so a refused start unticks the box. setChecked emits no clicked
    // signal, so the click handler is not entered again.
    box->setChecked(a->AgentEnable());
}

// ---- frmMaps_Large ----------------------------------------------------------------------------

LargeAnalyserPage frmMaps_Large::analyserPage() const {
    return {txtInjAnalys, mapCols, mapRows};
}

void frmMaps_Large::connectAnalyserPage() {
    connectAnalyserControls(this);
}

void frmMaps_Large::txtInjAnalys_KeyDown(int Index, int KeyCode, int) {
    analyserPage().keyDown(Index, KeyCode);
}

int frmMaps_Large::agentColumns() const {
    return mapCols;
}

int frmMaps_Large::agentCells() const {
    return mapCols * mapRows;
}

void frmMaps_Large::agentPressFuelKey(int index, int keyCode) {
    // Checked against the boxes the grid really has, not against agentCells().
    if (index < 0 || index >= txtFuel->count()) return;
    txtFuel_Keydown(index, keyCode, 0);
}

bool frmMaps_Large::agentRealtimeChanges() const {
    return chkOnlineChanges->isChecked();
}

void frmMaps_Large::setAgentRealtimeChanges(bool on) {
    // Changes the tick without a clicked signal, so handlers tied to clicked do not run.
    chkOnlineChanges->setChecked(on);
}

void frmMaps_Large::showAgentLed(const QImage& picture) {
    imgAgentLed->setPixmap(QPixmap::fromImage(picture));
}

void frmMaps_Large::agentRedrawFuel() {
    populateFuelOUT();
}

// ---- frmMaps_LargeV4 --------------------------------------------------------------------------

LargeAnalyserPage frmMaps_LargeV4::analyserPage() const {
    // The size is read at each call, so a page built after the counts change uses the new ones.
    return {txtInjAnalys, m_MAPRPMCount, m_MAPLOADCount};
}

void frmMaps_LargeV4::connectAnalyserPage() {
    connectAnalyserControls(this);
    connect(chkUseTuningAgent, &QCheckBox::clicked, this, [this] { chkUseTuningAgent_Click(); });
    // Unticking "Show Injection analyser" stops the agent too.
    connect(chkInjAnal, &QCheckBox::clicked, this, [this] {
        if (chkInjAnal->isChecked()) return;
        // setChecked alone would not run the click handler, so it is called by hand on the next
        // line to stop the agent.
        chkUseTuningAgent->setChecked(false);
        chkUseTuningAgent_Click();
    });
}

void frmMaps_LargeV4::txtInjAnalys_KeyDown(int Index, int KeyCode, int) {
    analyserPage().keyDown(Index, KeyCode);
}

void frmMaps_LargeV4::chkUseTuningAgent_Click() {
    switchTuningAgent(chkUseTuningAgent);
    // The box is tested after the switch, since switchTuningAgent may have unticked it on a
    // refused start; the LED goes grey in that case too.
    if (!chkUseTuningAgent->isChecked()) imgAgentLed->setPixmap(QPixmap::fromImage(ledGrey));
}
