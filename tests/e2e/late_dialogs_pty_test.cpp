// What the user's click asks for while live records flow, on the real windows against the simulated
// ECU at the 10 ms poll, with the real dialogs and boxes: a click taken in a received frame's pass of
// events opens its dialog, question or window once that handling has returned, as the user's own:
// modal, over the window it was clicked in, which it blocks (a second click there reaches nothing).
// A window closed by the user or unloaded by the program before its dialog could open opens
// nothing, and nothing of it is touched afterwards (the sanitizer build checks that). A second
// click while the first waits asks nothing more, and one "Save All" writes each parameter once. A
// dialog asked for while a transfer runs opens once the whole command has ended: the transfer
// never waits on it. A click that waited while the user typed elsewhere opens nothing, and that
// is said beside the windows.
#include "data/regstrings.h"
#include "e2e/param_seeds.h"
#include "e2e/pty_bench.h"
#include "e2e/receive_clicks.h"
#include "e2e/simulator_maps.h"
#include "flasher/bootguard.h"
#include "flasher/frmProg.h"
#include "legacy/frmMisc.h"
#include "link/sequence.h"
#include "maps/frmBaseMap2.h"
#include "maps/frmMaps_V4.h"
#include "params/frmVlk4parameters.h"
#include "platform/pacer.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "support/events.h"
#include "tools/carfile.h"
#include "tools/frmPowerCalc.h"
#include "tools/frmTrend_txt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace {

// A dialog (a file dialog, a message box, a modal window) as it showed, and the moment it showed
// in.
struct Shown {
    QPointer<QDialog> dialog;
    QString text; // a message box's text, else the dialog's title
    QString kind; // its class
    QWidget* parent = nullptr;
    bool held = false;            // a received frame's handling or a transfer held boxes back
    bool inAPass = false;         // a loop's pass of events ran
    bool transferRunning = false; // a transfer ran
};

QString textOf(const QDialog* dialog) {
    const auto* box = qobject_cast<const QMessageBox*>(dialog);
    return box ? box->text() : dialog->windowTitle();
}

// Every dialog shown while it lives, as it shows; `onShown` runs then too, for what else a test
// notes of the moment.
class DialogsShown : public QObject {
  public:
    DialogsShown() { qApp->installEventFilter(this); }
    ~DialogsShown() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow()) return false;
        for (const Shown& s : shown)
            if (s.dialog == dialog) return false;
        shown.push_back({dialog, textOf(dialog), QString::fromLatin1(dialog->metaObject()->className()),
                         dialog->parentWidget(), PromptHold::active(), inEventPass(),
                         SequenceRun::running()});
        if (onShown) onShown(shown.back());
        return false;
    }
    std::vector<Shown> shown;
    std::function<void(Shown&)> onShown;
};

// Whether a click the window system hands to button reaches it: none does while a modal dialog
// blocks its window.
bool clickReaches(QAbstractButton* button) {
    int clicks = 0;
    const QMetaObject::Connection counted =
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    windowSystemClick(button, QPointF(button->width() / 2.0, button->height() / 2.0));
    QCoreApplication::processEvents();
    QObject::disconnect(counted);
    return clicks > 0;
}

bool activate(QWidget& window) {
    window.show();
    window.activateWindow();
    return waitForEvents([&] { return QApplication::activeWindow() == &window; }, lineTimeoutMs);
}

// What the user saw of the modal dialog in front, and did with it.
struct Met {
    bool modal = false;        // the modal widget of the moment, modal itself
    bool tookKeyboard = false; // the active window
    bool askerBlocked = false; // a click on the asker's button reached nothing
};

// The user at the modal dialogs: from a timer that runs in whatever loop runs (a dialog's own
// included), each modal dialog is looked at once it has taken the keyboard (or after two seconds
// without), a click is tried on the asker's button behind it, and it is answered by `answer`.
class DialogUser {
  public:
    explicit DialogUser(std::function<void(QDialog*)> answer) : answer_(std::move(answer)) {
        QObject::connect(&look_, &QTimer::timeout, [this] { look(); });
        look_.start(5);
    }
    // The button behind the dialogs that the user tries to click while one stands.
    QPointer<QAbstractButton> asker;
    std::map<QDialog*, Met> met;
    int answered = 0;

  private:
    void look() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || answering_ == dialog) return;
        if (since_.first != dialog) since_ = {dialog, UserInput::monotonicNow()};
        const bool keyboard = QApplication::activeWindow() == dialog;
        if (!keyboard && UserInput::monotonicNow() - since_.second < 2000) return;
        answering_ = dialog;
        Met& m = met[dialog];
        m.modal = dialog->isModal();
        m.tookKeyboard = keyboard;
        m.askerBlocked = asker && !clickReaches(asker);
        ++answered;
        answer_(dialog);
    }
    std::function<void(QDialog*)> answer_;
    QTimer look_;
    QPointer<QDialog> answering_;
    std::pair<QDialog*, qint64> since_{nullptr, 0};
};

class LateDialogs : public ::testing::Test {
  protected:
    LateDialogs() {
        resetFlasherState();
        bench.window.TimerRequestData->setInterval(10);
        bench.window.TimerRequestData->start();
        clicks.onFrame = [this](uint8_t command, int32_t, const std::vector<uint8_t>&) {
            if (onFrame) onFrame(command);
            if (command == msgLiveData && atNextRecord_) std::exchange(atNextRecord_, {})();
        };
    }
    ~LateDialogs() override {
        bench.window.TimerRequestData->stop();
        bench.pacer.beforeEvents = {};
        clicks.onFrame = {};
        delete fMaps.data();
        frmVlk4parameters::unload();
        resetFlasherState();
    }

    // Runs what the user does (posts clicks, keys, a close) while the next live record is handled:
    // the event loop delivers them in that receive event's closing pass of events.
    void atNextRecord(std::function<void()> act) { atNextRecord_ = std::move(act); }
    // Waits until live records have come `records` times more, and what they queued has run.
    bool recordsGoOn(int records = 5) {
        const int from = clicks.liveRecords;
        return waitForEvents([&] { return clicks.liveRecords >= from + records; }, lineTimeoutMs) &&
               runQueuedPrompts();
    }

    // Read ALL against an ECU whose values let every page's read end well: every parameter and
    // map is known and may be written back.
    void readEverything() {
        ecusim::EcuModel& m = bench.sim.model();
        m.setEeprom(200, {0x1B, 0x58});
        m.setEeprom(216, {0x02});
        seedMeasurementScales(m);
        bench.window.btnReadAll->click();
        ASSERT_TRUE(bench.pumpUntil([] { return pendingEEReads.empty() && !SequenceRun::running(); }));
        ASSERT_TRUE(bench.window.statusCaption().startsWith("ALL Parameters and MAPS READ DONE!"))
            << bench.window.statusCaption().toStdString();
    }
    // How many of the dialogs shown so far say text.
    int shownSaying(const QString& text) const {
        return int(std::count_if(dialogs.shown.begin(), dialogs.shown.end(),
                                 [&](const Shown& s) { return s.text == text; }));
    }

    PtyBench bench;
    ReceiveClicks clicks{bench.window};
    DialogsShown dialogs;
    // Sees every frame the program takes in, in its handling.
    std::function<void(uint8_t)> onFrame;

  private:
    std::function<void()> atNextRecord_;
};

// The tuning helper, with its car file in place (so that it opens without a box).
QWidget* openTheTuningHelper() {
    writeCarFile(defaultCarFilePath(), {"Ritmo Abarth", "3.4", "3.583", "2.235", "1.542", "1.154", "0.967",
                                        "3", "1150", "56.6", "2500", "6500"});
    return &frmPowerCalc::load();
}

// The windows that ask for a file dialog by a button, each as the user opens it.
struct Asker {
    const char* name;
    std::function<QWidget*()> open;
    std::function<QAbstractButton*(QWidget*)> button;
    std::function<void()> unload;
    QString dialogTitle;
};

const Asker askers[] = {
    {"the tuning helper's Save", openTheTuningHelper,
     [](QWidget* w) { return static_cast<frmPowerCalc*>(w)->Command2; }, [] { frmPowerCalc::unload(); },
     QStringLiteral("Save Car Settings")},
    {"the tuning helper's Load", openTheTuningHelper,
     [](QWidget* w) { return static_cast<frmPowerCalc*>(w)->Command3; }, [] { frmPowerCalc::unload(); },
     QStringLiteral("Open Car Settings file")},
    {"the data-log viewer's load", [] { return static_cast<QWidget*>(&frmTrend_txt::load()); },
     [](QWidget* w) { return static_cast<frmTrend_txt*>(w)->btnLoad; }, [] { frmTrend_txt::unload(); },
     QStringLiteral("Open")},
    {"the older settings window's load from FILE", [] { return static_cast<QWidget*>(&frmMisc::load()); },
     [](QWidget* w) { return static_cast<frmMisc*>(w)->btnReadFromFile; }, [] { frmMisc::unload(); },
     QStringLiteral("Open Settings file")},
};

// Clicked in a received frame's pass of events, the button's file dialog opens once that handling
// has returned, as the user's own: modal, its parent the window clicked in (the active one), which
// it blocks, and with the keyboard. Cancelled, it leaves the window as it was; the tuning helper's
// Save, given a name, writes the car file from the window that asked.
TEST_F(LateDialogs, AFileDialogClickedInAFramesPassOpensAsTheUsersOwnOnceItHasReturned) {
    ASSERT_TRUE(bench.connected);
    const QString carFile = programFile(QStringLiteral("LATE.par"));
    QFile::remove(carFile);
    for (const Asker& a : askers) {
        SCOPED_TRACE(a.name);
        dialogs.shown.clear();
        const QPointer<QWidget> window = a.open();
        ASSERT_TRUE(activate(*window));
        QAbstractButton* button = a.button(window);
        const bool saving = a.dialogTitle == QStringLiteral("Save Car Settings");
        DialogUser user([&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            if (saving && files) {
                // The name typed into its name box, which has the focus, and accepted.
                if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(carFile);
                QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            } else {
                dialog->reject();
            }
        });
        user.asker = button;
        ASSERT_TRUE(clicks.clickDuringReceive(button));
        ASSERT_TRUE(waitForEvents([&] { return user.answered == 1 && !QApplication::activeModalWidget(); },
                                  lineTimeoutMs));
        ASSERT_TRUE(recordsGoOn());

        ASSERT_EQ(dialogs.shown.size(), 1u);
        const Shown& shown = dialogs.shown[0];
        EXPECT_EQ(shown.text, a.dialogTitle);
        EXPECT_FALSE(shown.held) << "opened inside the received frame's handling";
        EXPECT_FALSE(shown.inAPass) << "opened inside a pass of events";
        EXPECT_EQ(shown.parent, window.data()) << "not over the window it was clicked in";
        ASSERT_EQ(user.met.size(), 1u);
        const Met& met = user.met.begin()->second;
        EXPECT_TRUE(met.modal);
        EXPECT_TRUE(met.tookKeyboard);
        EXPECT_TRUE(met.askerBlocked) << "a second click reached the window behind its dialog";
        EXPECT_EQ(Prompts::besideBox(), nullptr) << "something was said beside the windows";
        ASSERT_TRUE(window);
        if (saving) {
            EXPECT_TRUE(QFile::exists(carFile)) << "the Save chosen wrote nothing";
            auto* helper = static_cast<frmPowerCalc*>(window.data());
            QFile written(carFile);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromLatin1(written.readLine()).trimmed(), helper->txtCarName->text());
        }
        a.unload();
    }
}

// Clicked in a received frame's pass of events, then, in the same pass, its window goes before the
// dialog could open: closed by the user (the window manager's close), or unloaded by the program.
// Nothing it asked for runs: no dialog opens, and nothing of the window gone is touched (the
// sanitizer build checks that), and nothing is said of it: there is nothing left to ask for.
TEST_F(LateDialogs, AWindowGoneBeforeItsDialogCouldOpenOpensNothing) {
    ASSERT_TRUE(bench.connected);
    struct Going {
        const char* name;
        bool byTheUser;
    };
    for (const Going& going : {Going{"closed by the user", true}, Going{"unloaded by the program", false}})
        for (const Asker& a : askers) {
            SCOPED_TRACE(std::string(a.name) + ", " + going.name);
            dialogs.shown.clear();
            QPointer<QWidget> window = a.open();
            ASSERT_TRUE(activate(*window));
            QAbstractButton* button = a.button(window);
            bool clickedInAFramesPass = false;
            QObject::connect(button, &QAbstractButton::clicked,
                             [&] { clickedInAFramesPass = PromptHold::active(); });
            atNextRecord([&, unload = a.unload] {
                postClick(button);
                if (going.byTheUser)
                    // As the window manager's close button closes it.
                    QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent);
                else
                    QMetaObject::invokeMethod(qApp, unload, Qt::QueuedConnection);
            });
            ASSERT_TRUE(waitForEvents([&] { return !window; }, lineTimeoutMs)) << "the window is still there";
            ASSERT_TRUE(recordsGoOn());
            EXPECT_TRUE(clickedInAFramesPass);
            QStringList shown;
            for (const Shown& s : dialogs.shown)
                shown << s.text;
            EXPECT_EQ(shown, QStringList()) << "opened or said for a window gone";
            EXPECT_EQ(Prompts::heldMessages(), 0);
            // What stands beside the windows goes before the next case.
            Prompts::resetHeld();
        }
}

const QString saveAllQuestion =
    QStringLiteral("Oletko varma että haluat kirjoittaa kaikki parametrit ECUUN?");

// Answers "Save All"'s question with a click on Yes, and cancels every file dialog.
void yesAndCancel(QDialog* dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog); box && box->button(QMessageBox::Yes))
        postClick(box->button(QMessageBox::Yes));
    else
        dialog->reject();
}

// "Save All" clicked twice in one received frame's pass of events: its first click waits for that
// handling to end, the second asks nothing more. One question, the user's own (modal over the main
// window, which it blocks: a click on "Save All" while it stands asks nothing either), nothing said
// of a click not carried out, and at its Yes every parameter goes to the ECU once.
TEST_F(LateDialogs, SaveAllClickedTwiceWhileItsFirstClickWaitsAsksOnceAndWritesOnce) {
    ASSERT_TRUE(bench.connected);
    readEverything();
    // The parameters alone: without a maps window "Save All" writes no map.
    delete fMaps.data();
    ASSERT_TRUE(activate(bench.window));
    DialogUser user(yesAndCancel);
    user.asker = bench.window.btnSaveAll;
    const int from = bench.markers;
    ASSERT_TRUE(bench.mark());
    int clicksInAFramesPass = 0;
    QObject::connect(bench.window.btnSaveAll, &QAbstractButton::clicked, [&] {
        if (PromptHold::active()) ++clicksInAFramesPass;
    });
    atNextRecord([&] {
        postClick(bench.window.btnSaveAll);
        postClick(bench.window.btnSaveAll);
    });
    ASSERT_TRUE(bench.pumpUntil([&] {
        return user.answered >= 1 && !SequenceRun::running() && !QApplication::activeModalWidget() &&
               bench.window.statusCaption().startsWith("ALL Parameters writing DONE.");
    })) << bench.window.statusCaption().toStdString();
    ASSERT_TRUE(recordsGoOn());
    ASSERT_TRUE(bench.mark());

    EXPECT_EQ(clicksInAFramesPass, 2);
    QStringList shown;
    for (const Shown& s : dialogs.shown)
        shown << s.text;
    EXPECT_EQ(shown, QStringList{saveAllQuestion}) << "asked twice, or said more";
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_FALSE(dialogs.shown[0].held);
    EXPECT_FALSE(dialogs.shown[0].inAPass);
    EXPECT_EQ(dialogs.shown[0].parent, &bench.window);
    ASSERT_EQ(user.met.size(), 1u);
    const Met& met = user.met.begin()->second;
    EXPECT_TRUE(met.modal);
    EXPECT_TRUE(met.tookKeyboard);
    EXPECT_TRUE(met.askerBlocked) << "a click on \"Save All\" reached it while its question stood";
    EXPECT_EQ(Prompts::besideBox(), nullptr);

    std::map<int, int> writes;
    for (const Frame& f : bench.between(from + 1, reqParamWrite))
        ++writes[f.data.at(0) | f.data.at(1) << 8];
    const WritesSent sent = frmVlk4parameters::loaded()->writesSent();
    ASSERT_GT(sent.sent, 100);
    EXPECT_EQ(int(writes.size()), sent.sent);
    for (const auto& [offset, times] : writes)
        EXPECT_EQ(times, 1) << "parameter " << offset << " written " << times << " times";
}

// The map file's "Save" clicked while a map's read runs, the read itself clicked in a received
// frame's pass: the read never waits on the dialog; it takes in every block, and the dialog opens
// once the read's click has returned and the frame's handling with it.
TEST_F(LateDialogs, SaveMapFileClickedDuringAMapReadOpensOnceTheReadHasEnded) {
    ASSERT_TRUE(bench.connected);
    fMaps = new frmMaps_V4;
    ASSERT_TRUE(activate(*fMaps));
    frmBaseMap2& fuel = *fMaps->fInjMap;
    int blocks = 0;
    onFrame = [&](uint8_t command) {
        if (command == msgMapBlock && ++blocks == 10) postClick(fuel.imgSave);
    };
    bool readReturned = false;
    QObject::connect(fuel.imgHae, &QAbstractButton::clicked, [&] { readReturned = true; });
    int blocksAtTheDialog = -1;
    bool readReturnedAtTheDialog = false;
    dialogs.onShown = [&](Shown&) {
        blocksAtTheDialog = fuel.blocksArrived();
        readReturnedAtTheDialog = readReturned;
    };
    DialogUser user(yesAndCancel);
    user.asker = fuel.imgSave;
    ASSERT_TRUE(clicks.clickDuringReceive(fuel.imgHae));
    ASSERT_TRUE(waitForEvents([&] { return user.answered == 1 && !QApplication::activeModalWidget(); },
                              lineTimeoutMs));
    ASSERT_TRUE(recordsGoOn());

    EXPECT_GE(blocks, 34);
    EXPECT_TRUE(fMaps->windowTitle().startsWith("Downloading data: 100 % DONE"))
        << fMaps->windowTitle().toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const Shown& shown = dialogs.shown[0];
    EXPECT_EQ(shown.text, QStringLiteral("Save As"));
    EXPECT_FALSE(shown.transferRunning) << "opened inside the map's read";
    EXPECT_FALSE(shown.held);
    EXPECT_FALSE(shown.inAPass);
    EXPECT_EQ(blocksAtTheDialog, 34);
    EXPECT_TRUE(readReturnedAtTheDialog) << "opened before the read's click had returned";
    EXPECT_EQ(shown.parent, fMaps.data());
    ASSERT_EQ(user.met.size(), 1u);
    EXPECT_TRUE(user.met.begin()->second.modal);
    EXPECT_TRUE(user.met.begin()->second.askerBlocked);
}

// The map file's "Save" clicked while "Save All" writes its parameters: "Save All" goes on through
// every map and its restart without waiting on the dialog, and the dialog opens only once the
// whole command has ended, never between its parts.
TEST_F(LateDialogs, SaveMapFileClickedDuringSaveAllOpensOnceSaveAllHasEnded) {
    ASSERT_TRUE(bench.connected);
    readEverything();
    fMaps->show();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    ASSERT_TRUE(activate(bench.window));
    bool clicked = false;
    bench.pacer.beforeEvents = [&] {
        if (clicked || framesOf(bench.sim, reqParamWrite) < 50) return;
        clicked = true;
        postClick(fuel.imgSave);
    };
    std::set<std::pair<int, int>> mapsAtTheDialog;
    int restartsAtTheDialog = -1;
    QString captionAtTheDialog;
    dialogs.onShown = [&](Shown& s) {
        if (s.text != QStringLiteral("Save As")) return;
        mapsAtTheDialog = mapsWritten(bench.sim);
        restartsAtTheDialog = framesOf(bench.sim, reqApplyGroup);
        captionAtTheDialog = bench.window.statusCaption();
    };
    DialogUser user(yesAndCancel);
    const int applyGroupsBefore = framesOf(bench.sim, reqApplyGroup);
    postClick(bench.window.btnSaveAll);
    ASSERT_TRUE(bench.pumpWhileWriting([&] { return shownSaying(QStringLiteral("Save As")) == 1; }));
    ASSERT_TRUE(bench.pumpUntil([&] { return user.answered == 2 && !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(recordsGoOn());

    EXPECT_TRUE(clicked);
    QStringList shown;
    for (const Shown& s : dialogs.shown)
        shown << s.text;
    EXPECT_EQ(shown, (QStringList{saveAllQuestion, QStringLiteral("Save As")}));
    const Shown& dialog = dialogs.shown.back();
    EXPECT_FALSE(dialog.transferRunning) << "opened inside Save All's transfers";
    EXPECT_FALSE(dialog.held);
    EXPECT_FALSE(dialog.inAPass);
    EXPECT_EQ(mapsAtTheDialog.size(), 7u) << "opened before Save All had written every map";
    EXPECT_GT(restartsAtTheDialog, applyGroupsBefore + 7)
        << "opened before the maps' store codes and the restart";
    EXPECT_TRUE(captionAtTheDialog.startsWith(allMapsWrittenText)) << captionAtTheDialog.toStdString();
}

// The same while the line goes in the middle of the maps (the ECU hangs up): "Save All" takes in
// the line's end in a pass of events of its own and says what the ECU got; the dialog opens only
// after that, never inside that pass.
TEST_F(LateDialogs, SaveMapFileClickedDuringSaveAllWhoseLineGoesOpensOnceSaveAllHasSaidSo) {
    ASSERT_TRUE(bench.connected);
    readEverything();
    fMaps->show();
    frmBaseMap2& fuel = *fMaps->fInjMap;
    ASSERT_TRUE(activate(bench.window));
    const int32_t cellsBefore = mapCellWritesSent;
    bool clicked = false, hungUp = false;
    bench.pacer.beforeEvents = [&] {
        if (!clicked && mapCellWritesSent - cellsBefore >= 200) {
            clicked = true;
            postClick(fuel.imgSave);
        }
        if (!hungUp && mapCellWritesSent - cellsBefore >= 1024 + 300) {
            hungUp = true;
            bench.sim.hangUp();
        }
    };
    int saidAtTheDialog = -1;
    dialogs.onShown = [&](Shown& s) {
        if (s.text == QStringLiteral("Save As")) saidAtTheDialog = Prompts::heldMessages();
    };
    DialogUser user(yesAndCancel);
    postClick(bench.window.btnSaveAll);
    ASSERT_TRUE(bench.pumpWhileWriting([&] { return shownSaying(QStringLiteral("Save As")) == 1; }));
    ASSERT_TRUE(bench.pumpUntil([&] { return user.answered == 2 && !QApplication::activeModalWidget(); }));

    EXPECT_TRUE(clicked);
    EXPECT_TRUE(hungUp);
    const Shown& dialog = dialogs.shown.back();
    EXPECT_FALSE(dialog.transferRunning) << "opened inside Save All's transfers";
    EXPECT_FALSE(dialog.held);
    EXPECT_FALSE(dialog.inAPass) << "opened inside Save All's pass of events";
    // What "Save All" said of its end was said by then: it waits beside the windows for the dialog
    // to close (the user had gone on to the dialog), and stands there once it has.
    EXPECT_EQ(saidAtTheDialog, 1) << "Save All had not said how it ended when the dialog opened";
    ASSERT_TRUE(bench.pumpUntil([] { return Prompts::besideBox() != nullptr; }));
    const QString said = qobject_cast<QMessageBox*>(Prompts::besideBox())->text();
    EXPECT_TRUE(said.contains(connectionLostText)) << said.toStdString();
    EXPECT_TRUE(said.contains("Fuel1 map")) << said.toStdString();
}

// "Flash programmer" clicked in a received frame's pass of events: the flasher opens once that
// handling has returned, as the user's own modal window over the main window, which it blocks,
// with the keyboard, the keys typed into it part of the click; closed, the main window takes its
// port back.
TEST_F(LateDialogs, TheFlasherClickedInAFramesPassOpensModalAsTheUsersOwn) {
    ASSERT_TRUE(bench.connected);
    bench.window.ComboPort->setCurrentIndex(0);
    saveRegString(flasherRegistryKey(), "ComPort", "1");
    ASSERT_TRUE(activate(bench.window));
    UserInput::Act click = 0;
    QObject::connect(bench.window.cmdFlash, &QAbstractButton::clicked,
                     [&] { click = UserInput::currentAct(); });
    bool clickStood = false;
    DialogUser user([&](QDialog* dialog) {
        // A key the user presses in the flasher is part of the click that opened it: what the
        // command says once the flasher has closed is still the user's own.
        if (auto* flasher = qobject_cast<frmProg*>(dialog)) {
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            QApplication::sendEvent(flasher->txtComPort, &end);
            clickStood = UserInput::actStands(click);
        }
        dialog->reject();
    });
    user.asker = bench.window.cmdFlash;
    ASSERT_TRUE(clicks.clickDuringReceive(bench.window.cmdFlash));
    ASSERT_TRUE(bench.pumpUntil([&] {
        return user.answered == 1 && !QApplication::activeModalWidget() && bench.window.MSComm1->portOpen();
    }));
    ASSERT_TRUE(recordsGoOn());

    ASSERT_EQ(dialogs.shown.size(), 1u);
    const Shown& shown = dialogs.shown[0];
    EXPECT_EQ(shown.kind, QStringLiteral("frmProg"));
    EXPECT_FALSE(shown.held) << "opened inside the received frame's handling";
    EXPECT_FALSE(shown.inAPass);
    EXPECT_EQ(shown.parent, &bench.window);
    ASSERT_EQ(user.met.size(), 1u);
    const Met& met = user.met.begin()->second;
    EXPECT_TRUE(met.modal);
    EXPECT_TRUE(met.tookKeyboard);
    EXPECT_TRUE(met.askerBlocked) << "a click on \"Flash programmer\" reached the main window behind it";
    EXPECT_NE(click, 0) << "the click was not the user's";
    EXPECT_TRUE(clickStood) << "a key typed into the flasher went elsewhere than the click that opened it";
    EXPECT_EQ(Prompts::besideBox(), nullptr);
}

// "Flash programmer" clicked in a received frame's pass of events, and the user types into the
// log name box before that handling has returned: the flasher does not open over the typing (the
// port stays the main window's), and that it was not carried out is said beside the windows.
TEST_F(LateDialogs, TheFlasherClickedBeforeTheUserTypedElsewhereDoesNotOpenAndSaysSo) {
    ASSERT_TRUE(bench.connected);
    bench.window.ComboPort->setCurrentIndex(0);
    saveRegString(flasherRegistryKey(), "ComPort", "1");
    ASSERT_TRUE(activate(bench.window));
    bench.window.txtDatalogFile->clear();
    atNextRecord([&] {
        postClick(bench.window.cmdFlash);
        postKey(bench.window.txtDatalogFile, Qt::Key_L, Qt::NoModifier, QStringLiteral("L"));
    });
    ASSERT_TRUE(bench.pumpUntil([] { return Prompts::besideBox() != nullptr; }));
    ASSERT_TRUE(recordsGoOn());

    auto* said = qobject_cast<QMessageBox*>(Prompts::besideBox());
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->text(),
              QStringLiteral("\"Flash programmer\" was not carried out: you went on elsewhere before "
                             "it could ask you. Click it again."));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (const Shown& s : dialogs.shown)
        EXPECT_NE(s.kind, QStringLiteral("frmProg")) << "the flasher opened";
    EXPECT_TRUE(bench.window.MSComm1->portOpen()) << "the main window let go of its port";
    EXPECT_EQ(bench.window.txtDatalogFile->text(), QStringLiteral("L"));
}

} // namespace
