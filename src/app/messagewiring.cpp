/*
 * Fills the callback slots of the link, data-log, map and prompt layers with lambdas that reach
 * the windows, so those layers can report upward through the slots. installHostHooks sets the host
 * first, then the message, data-log and notice hooks, and calls installLargeMapHooks for the map
 * windows; the two uninstall functions empty slots again. Lambdas that need the main window or its
 * data-log field hold a QPointer and test it on every call, while the other windows are looked up
 * at the time of the call.
 */
#include "messagewiring.h"

#include "data/datalog.h"
#include "frmZorv2.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMisc.h"
#include "legacy/largecursor.h"
#include "link/host.h"
#include "link/messagewindows.h"
#include "link/notices.h"
#include "link/sequence.h"
#include "maps/clsInjAnalyser.h"
#include "maps/frmInjScale.h"
#include "maps/mapfile.h"
#include "params/frmVlk4OutputPar.h"
#include "params/frmVlk4parameters.h"
#include "platform/prompts.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmTrend_txt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

void installHostHooks(frmZorv2& mainWindow) {
    setLinkHost(&mainWindow);

    MessageWindows& w = messageWindows();
    // Becomes null when the window is destroyed. uninstallHostHooks does not empty the
    // messageWindows() slots set below, so the test inside each lambda is what makes a late call
    // do nothing.
    QPointer<frmZorv2> main(&mainWindow);
    w.liveRefresh = [main] {
        if (main) main->updateData_new();
    };
    w.showVersions = [main](const QString& caption) {
        if (!main) return;
        main->lblHwver->setText(caption);
        main->lblHwver->setVisible(true);
    };
    // The window is fetched on each call instead of being captured, so the hook holds no reference
    // to it between messages.
    w.ignDebugLabel = [](int index, const QString& caption) {
        frmIGNDebug::load().setDebugLabel(index, caption);
    };
    // The outputs page exists only while the parameter window is loaded; it alone asks for
    // these values, so an answer without it has nowhere to go.
    w.pidLabel = [](int index, const QString& caption) {
        if (frmVlk4parameters* parameters = frmVlk4parameters::loaded())
            parameters->fOutputPar()->setPidLabel(index, caption);
    };
    w.scopeSample = [](double value, int trace) {
        frmTrend_txt::load().updateScopeTrendData(Value(value), static_cast<int16_t>(trace), 0);
    };

    frmMisc::routeLegacyEEUpdates();
    // A map file's parameter list fills the parameter pages, so they must exist first.
    setMapFileWindowsLoader([] { frmVlk4parameters::load(); });
    installLargeMapHooks();

    // Captures the edit field itself and reads its text on each call, so a name typed later is
    // picked up. Once the field is gone the name is empty.
    setDataLogNameSource(
        [box = QPointer<QLineEdit>(mainWindow.txtDatalogFile)] { return box ? box->text() : QString(); });
    setDataLogFailureHook([main](const QString& said) {
        if (main) main->stopDataLog(said);
    });

    // What waits behind a modal box or window is said meanwhile where the notices are said.
    Prompts::setWaitingSaid([](const QString& text) {
        // Empty text means nothing is waiting any more and ends the notice; other text is said
        // under the same cause, so the two calls must keep using the same NoticeCause.
        if (text.isEmpty())
            endNotice(NoticeCause::messagesWaiting);
        else
            sayNotice(NoticeCause::messagesWaiting, text, QString(), false);
    });

    for (QWidget* starter :
         std::initializer_list<QWidget*>{mainWindow.btnReadAll, mainWindow.btnSaveAll, mainWindow.btnBackup,
                                         mainWindow.btnUploadEEPROM, mainWindow.cmdFlash})
        registerSequenceStarter(starter);
}

void uninstallHostHooks(frmZorv2& mainWindow) {
    // The host is taken back only if it is still this window, so a host set later by another
    // window stays in place.
    if (linkHost() == &mainWindow) setLinkHost(nullptr);
    setDataLogNameSource({});
    setDataLogFailureHook({});
    setMapFileWindowsLoader({});
    Prompts::setWaitingSaid({});
    uninstallLargeMapHooks();
}

void installLargeMapHooks() {
    largeMapLambdaFigures = [](int cell) {
        return LambdaCellFigures{injAnalyser().LambdaAvg(cell), injAnalyser().Proposal(cell)};
    };
    // The return type is spelled out so that the address of the concrete analyser is converted to
    // the interface pointer inside the lambda.
    largeMapAnalyser = []() -> LargeMapAnalyser* { return &injAnalyser(); };
    largeMapAnalyserSwitch = [](bool on) {
        clsInjAnalyser& analyser = injAnalyser();
        if (on) {
            // Cleared before logging starts, so a new run does not mix with figures from an
            // earlier one. Switching off leaves the tables alone, and the last statistics can
            // still be read.
            analyser.ClearTables();
            analyser.setLogData(true);
            return;
        }
        analyser.setAgentEnable(false);
        analyser.setLogData(false);
    };
    // The large windows rescale the shared fuel working map, not an editor's.
    openInjScaleDialog = []() -> QWidget* {
        frmInjScale& dialog = injScaleDialog();
        // Set on each opening, before the dialog is shown, so a map given to the same dialog
        // earlier does not carry over.
        dialog.setMap(nullptr);
        dialog.show();
        return &dialog;
    };
}

void uninstallLargeMapHooks() {
    largeMapLambdaFigures = nullptr;
    largeMapAnalyser = {};
    largeMapAnalyserSwitch = {};
    openInjScaleDialog = {};
}
