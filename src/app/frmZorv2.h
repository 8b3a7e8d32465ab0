#pragma once
// The main window. Its caption doubles as the program's status line. It owns the one serial
// port to the ECU, the live-data poll and the status timer, shows the live values, LEDs,
// gauges and trend plots, and opens the other windows.
#include "legacy/legacymain.h"
#include "link/host.h"
#include "link/sequence.h"
#include "platform/twips.h"
#include "widgets/cTrendline.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class ImageBox;
class PictureBox;
class SerialPort;
class ZorvGauge;
class ZorvMeter;
class frmMeter;
class LegacyProtocol;

// The question a close of the main window asks while a write to the ECU runs.
inline const QString closeDuringWriteText =
    QStringLiteral("A write to the ECU is running. Closing now stops it: the ECU keeps only what it "
                   "has received so far (part of its parameters or maps) and is not restarted. Close "
                   "anyway?");

// The refusal of the car texts' "save" when they hold characters the ECU, which keeps them as
// Windows-1252, cannot hold: "Not saved: the ECU keeps the car name as Windows-1252 text, which has
// no "λ" (U+03BB). Nothing was sent: the ECU keeps its car info and car name." naming the texts
// that hold them and each character once; "" when both texts are held whole.
QString carTextsNotHeldText(const QString& info, const QString& name);

// How long the poll goes without a live record before the ECU is said to be silent.
inline constexpr int ecuSilentAfterMs = 1000;

class frmZorv2 : public QWidget, public LinkHost, public LegacyMainWindow {
    Q_OBJECT
  public:
    explicit frmZorv2(QWidget* parent = nullptr);
    ~frmZorv2() override;

    // The one main window while it exists.
    static frmZorv2* instance();

    // ---- Public members other windows use ---------------------------------------------------
    // Serial bytes received since start (the receiver adds one per byte).
    int32_t BytesReceived = 0;
    // True while the port is held open by "Connect".
    bool Connected = false;
    // Clock of the pending EEPROM reads: raised by one on every retry tick.
    int32_t EEtime = 0;
    // The one serial port to the ECU, created at load; replaceable (the window owns it).
    SerialPort* MSComm1 = nullptr;
    void setMSComm1(SerialPort* port);

    // The Connect/Disconnect toggle; also used by the flasher hand-over and the data-log replay.
    void btnConnect_Click();
    // Refresh of the live display after each live record: value labels, operating point, trend
    // samples, gauges, status LEDs, data-log row, trend redraw, packets per second, the older
    // settings window's acceleration cell, the lambda statistics and the map cursors. Every
    // step that fails is skipped and the next one runs; nothing is reported from here.
    void updateData_new();
    // One scope sample into trace indx of scopeBuffer, unless "disable trend" is ticked.
    void updateScopeTrendData(const Value& value, int16_t indx);

    // ---- The older generation's single-byte protocol (nothing in the program feeds it) -------
    // One answer: command byte and data bytes.
    void DoCommand(uint8_t command, std::span<const uint8_t> data);
    // An older live frame into the live-value table and the live display.
    void updateData_palottele(std::span<const uint8_t> Data);
    // The oldest live-frame form, one received byte per call.
    bool Palottele(int Buffer);
    // The older combined live procedure for one frame.
    void legacyUpdateData(std::span<const uint8_t> Data);
    // A new older large map window, shown.
    void showLargeMaps();
    // The older EEPROM backup to "EEPROM_hh_mm_ss.txt".
    void legacyEepromBackup();

    // ---- Controls ---------------------------------------------------------------------------
    // Connection panel.
    QGroupBox* Frame1 = nullptr;
    QComboBox* ComboPort = nullptr;    // "COM1".."COM25", each shown with its device
    QComboBox* ComboBaud = nullptr;    // "9600".."256000"
    QComboBox* ComboRefresh = nullptr; // "10".."275" (ms)
    QPushButton* btnConnect = nullptr;
    QLabel* lblState = nullptr;
    QLabel* lblPackets = nullptr;
    QPushButton* Command2 = nullptr; // "Restart device"
    QPushButton* Command5 = nullptr; // "Ignition debug"
    QPushButton* Command6 = nullptr; // "Disp"
    QCheckBox* chkDatalog = nullptr;
    QLineEdit* txtDatalogFile = nullptr;
    QLabel* lblHwver = nullptr;
    QCheckBox* CheckNewCommunication = nullptr; // hidden "v4", checked
    QLabel* lblInput = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* ErrorText = nullptr;
    QLabel* lblPortCaption = nullptr;
    QLabel* lblBaudCaption = nullptr;
    QLabel* lblRefreshCaption = nullptr;
    QLabel* lblStateCaption = nullptr;
    QLabel* lblPacketsCaption = nullptr;

    // Live values.
    QGroupBox* FrameData = nullptr;
    std::vector<QLabel*> lblValue;    // 0..12
    std::vector<QLabel*> Label5;      // 0..10: captions beside lblValue 0..9 and 11
    QLabel* Label3 = nullptr;         // "K-type"
    QLabel* lblFeatures = nullptr;    // "Volt (5v)"
    QLabel* Label9 = nullptr;         // hidden "Accel"
    std::vector<QLabel*> lblValueMux; // 0..9
    std::vector<QLabel*> lblMuxName;  // 0..9: captions beside lblValueMux

    // LED columns.
    QGroupBox* FrameLeds = nullptr;
    std::vector<ImageBox*> imgLed; // 0..15 status LEDs
    std::vector<QLabel*> lblLED;
    QPushButton* Command9 = nullptr; // hidden "V4"
    QGroupBox* frameStatus2 = nullptr;
    std::vector<ImageBox*> imgStatus2Led; // 0..15 warning LEDs
    std::vector<QLabel*> lblStatus2;

    // Gauges and trend plots.
    ZorvMeter* ZorvMeterRpm = nullptr;
    ZorvMeter* ZorvMeterboost = nullptr;
    ZorvGauge* ZorvGauge3 = nullptr;
    PictureBox* picTrend = nullptr;
    PictureBox* picTrend2 = nullptr;

    // Right-hand column and the rest.
    QPushButton* btnKartat = nullptr;
    QPushButton* btnAsetukset = nullptr;
    QComboBox* ComboMapScreenSize = nullptr; // "SMALL", "MEDIUM", "LARGE"
    QCheckBox* chkSlowTrend = nullptr;
    QCheckBox* CheckDisableTrend = nullptr;
    QPushButton* cmdFlash = nullptr;
    QPushButton* btnReadAll = nullptr;
    QPushButton* btnSaveAll = nullptr;
    QCheckBox* chkUseSound = nullptr;
    QCheckBox* chkScope = nullptr;
    QLabel* lblLh = nullptr;
    QLabel* lblBytesRec = nullptr;
    QLabel* Label10 = nullptr;
    // Car name and car info boxes (control arrays of one element), bound to EEPROM texts.
    std::vector<QLineEdit*> txtName;
    std::vector<QLineEdit*> txtInfo;
    QPushButton* btnReadInfo = nullptr;
    QPushButton* btnSaveInfo = nullptr;
    QPushButton* btnDatalogTrend = nullptr;
    QPushButton* btnTuningHelp = nullptr;
    QPushButton* Commandtes = nullptr;
    QPushButton* btnBackup = nullptr;
    QPushButton* btnUploadEEPROM = nullptr;
    QPushButton* Command8 = nullptr;
    QGroupBox* Frame5 = nullptr;
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;

    // ---- Timers -----------------------------------------------------------------------------
    QTimer* TimerRequestData = nullptr;   // live-data poll, interval from the refresh list
    QTimer* Timer1 = nullptr;             // status, 500 ms
    QTimer* TimerEEReadUpdater = nullptr; // retry of unanswered EEPROM reads, 400 ms
    QTimer* TimerTrendRefresh = nullptr;  // trend-redraw flag, 1000 ms
    QTimer* Timersound = nullptr;         // 200 ms, does nothing
    QTimer* TimerEcuSilence = nullptr;    // the watch for a silent ECU, 250 ms
    // The older protocol's timers; none runs unless started (TimerGetSettings by "Connect" while
    // the older protocol is selected).
    QTimer* TimerAlarm = nullptr;
    QTimer* TimerGetSettings = nullptr;
    QTimer* Timerofflinefeat = nullptr;
    QTimer* TimerOffline = nullptr;

    // ---- State of the live display ----------------------------------------------------------
    std::unique_ptr<cTrendline> trendPlot1;
    std::unique_ptr<cTrendline> trendPlot2;
    trendArray trendBuffer1 = newTrendArray(5, 400);
    trendArray trendBuffer2 = newTrendArray(5, 400);
    trendArray scopeBuffer = newTrendArray(5, 400);
    bool trendRedrawDue = false;

    // LinkHost. The caption shows the status text, then the notices standing (captionWithNotices);
    // statusCaption() is the status text alone.
    SerialPort* comPort() override { return MSComm1; }
    void setStatusCaption(const QString& text) override;
    QString statusCaption() const override;
    void countReceivedByte() override { ++BytesReceived; }
    QWidget* hostWindow() override { return this; }
    int32_t eeTime() const override { return EEtime; }
    bool connected() const override { return Connected; }
    void toggleConnection() override { btnConnect_Click(); }
    int32_t bytesReceived() const override { return BytesReceived; }
    void showReceivedBytes(const QString& text) override;
    QString liveValueText(int i) const override;
    bool livePollActive() const override;
    void setLivePollActive(bool active) override;
    int livePollInterval() const override;
    void setLivePollInterval(int ms) override;

    // LegacyMainWindow
    QWidget* legacyWindow() override { return this; }
    QLabel* valueLabel(int i) override;
    QLabel* muxLabel(int k) override;
    ImageBox* statusLed(int i) override;
    QLabel* packetsLabel() override { return lblPackets; }
    QLabel* featuresLabel() override { return lblFeatures; }
    QCheckBox* dataLogBox() override { return chkDatalog; }
    QCheckBox* slowTrendBox() override { return chkSlowTrend; }
    int refreshListMs() override;
    std::vector<QPushButton*> backupLockedButtons() override;
    QPushButton* backupButton() override { return btnBackup; }
    QLabel* ignDebugLabel(const QString& name) override;
    void setThrottleGauge(int32_t value) override;
    // One sample into trace `trace` of trend buffer 1 or 2.
    void pushTrendSample(const Value& value, int16_t trace, int16_t buffer) override;
    void redrawTrends(bool both) override;
    bool takeTrendRedrawFlag() override;
    void addLambdaSample(float lambda, float cell, float rpm, float load) override;
    void clearBytesReceived() override { BytesReceived = 0; }

    // The unload handler: stores the settings, disconnects and unloads every other window.
    // Runs once; closing the window runs it.
    void Form_Unload(bool& cancel);
    // Closes the window as the user's close does, for a signal that ends the program (a logout,
    // kill, Ctrl+C in the terminal): nobody may be there to answer a question, so no box opens
    // any more, a transfer that runs is stopped as "Disconnect" stops it, the dialogs open are
    // closed as their Cancel closes them, and the window closes once all of them have unwound.
    void closeOnSignal();
    // A signal that comes once the main window is gone: what the program's end has left to say
    // goes to standard error and the message log, and a box still open closes.
    static void signalAfterUnload();
    // Closes the main window when the shut-down had to end the event loops under a modal loop
    // that did not return (closeOnceUnwound); nothing when it has closed already.
    static void closeAfterEventLoops();
    // What the program has to say when it ends, once its event loop has ended and everything
    // the close was taken in has unwound: the messages held back when it closed and those of
    // its shut-down (the data log's last rows) are shown at a user's close; under a signal they
    // go to standard error and the message log, as everything does that the work the close
    // stopped said (a write's account of what the ECU got). Boxes open again afterwards.
    static void sayWhatIsLeft();

  signals:
    // The window has been unloaded: the program ends.
    void unloaded();

  public slots:
    // Receive event of MSComm1.
    void MSComm1_OnComm();
    // MSComm1 lost its line (device pulled, peer hung up): back to the closed state, pending
    // EEPROM reads dropped, a notice says when and why until the port is open again.
    void handleLineLost(const QString& reason);
    void TimerEEReadUpdater_Timer();
    // One live-data request while the port is open: the framed request, or the single letter
    // "x" while newCommunication is not 1.
    void TimerRequestData_Timer();
    void Timer1_Timer();
    void TimerTrendRefresh_Timer();
    void Timersound_Timer();
    // While the poll runs on an open port: once no live record has come for ecuSilentAfterMs,
    // "Packets / s" shows 0 and the notice says since when the ECU has not answered and how many
    // values sent since then it did not acknowledge (ecuSilentNotice); the next record ends it.
    void TimerEcuSilence_Timer();
    void ComboRefresh_Click();
    void ComboMapScreenSize_Click();
    void CheckNewCommunication_Click();
    void chkUseSound_Click();
    // "Save data to .txt": on, the name box gets a dated name when it is empty and is locked;
    // off, the rows still buffered are written to the file they were logged for, then the box
    // is unlocked. Rows kept from a write that failed are written first when it is ticked.
    void chkDatalog_Click();
    // A write of the data log failed: logging stops (the box unticked, the name box unlocked)
    // without writing anything more, and `said` (what the failure's message, which waits for the
    // typing to pause, says first) is said at once, with the time, as a notice (in the caption and
    // on the maps window's status bar), which stands until logging is started again.
    void stopDataLog(const QString& said);
    // "Read ALL": the car info and car name, then every parameter page (the parameter window
    // loaded, not shown).
    void btnReadAll_Click();
    // "Save All": after the question, every parameter page of the parameter window (none,
    // with a message, when that window was never loaded), then the maps of the maps window when
    // there is one, then the restart the parameters asked for, once. A parameter write that
    // did not go through writes no map, and the caption says so. A run that left something out
    // ends saying so in the caption and a message: the maps written and not written (after a
    // lost line too, before the restart not sent), or that no parameter was written. It is one
    // write from its Yes to its return: a close asks first until the restart has gone out, and
    // then waits for the restart's answer. A close agreed to, or a signal, between its parts (in
    // the box there) starts no further part: its account names what went, and the program's end.
    void btnSaveAll_Click();
    // "Disp": one more big-value window.
    void Command6_Click();
    // Hidden "Command8": the meter test window.
    void Command8_Click();
    // "Flash programmer": the port is handed to a new flasher window, shown modally, and taken
    // back afterwards when it had been open. Where a programming left the ECU (in its
    // bootloader, or programmed whole) is said in the caption, and a whole one in the message
    // log too.
    void cmdFlash_Click();

    // ---- Commands of the main window ----------------------------------------------------------
    // "Kartat": the maps window, created into fMaps on first use, shown.
    void btnKartat_Click();
    // "Asetukset": the parameter window shown; with "v4" unticked the older settings window is
    // loaded afresh and shown instead.
    void btnAsetukset_Click();
    // "read" / "save": the car info, then the car name. A "save" of texts the ECU cannot hold
    // sends neither and says why (carTextsNotHeldText).
    void btnReadInfo_Click();
    void btnSaveInfo_Click();
    // "View datalog", "TuningHelper", "Ignition debug": each window created on first use, shown.
    void btnDatalogTrend_Click();
    void btnTuningHelp_Click();
    void Command5_Click();
    // "Restart device": the restart request (the older protocol's two raw bytes while
    // newCommunication is not 1); nothing with the port closed.
    void Command2_Click();
    // "Scope": the scope stream is asked for when the box becomes checked.
    void chkScope_Click();
    // "Command1": nothing to do on this platform.
    void Commandtes_Click();
    // Hidden "Backup EEPROM": every even offset 0..10000 read into eeBackupImage with the poll
    // held off, then saved as an EEPROM image file; the number of values saved is shown.
    void btnBackup_Click();
    // Hidden "Upload EEPROM": an EEPROM image file written to the ECU.
    void btnUploadEEPROM_Click();
    // Hidden "+" / "-": the raw bytes "p" / "o".
    void Command3_Click();
    void Command4_Click();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Design and layout.
    void createControls();
    void copyWarningLeds();
    void layOutForScreen();
    void applyLayout(double screenHeight);
    void Form_Load();
    // Live display.
    void setUpTrendPlots();
    // The table the lower plot shows: the scope samples in slow mode with "Scope" ticked, else
    // trendBuffer2.
    trendArray& trendPlot2Table();
    void fillPortList();
    // Back to the closed state: flag, port, button caption, poll.
    void closeConnection();
    // A transfer running stops as on "Disconnect" (why: the Disconnect, or the program's end):
    // it sends nothing more, and the reads it queued will not be answered on this line.
    void stopRunningTransfer(TransferStop why);
    // The close agreed to during a write, and every signal's: a transfer that runs stops as on
    // "Disconnect", and the window closes once it has returned and the dialogs open are closed
    // (closeOnceUnwound).
    void closeStoppingWhatRuns();
    // Closes the window once no transfer runs and no dialog's modal loop any more, closing the
    // dialogs open meanwhile; under a signal it waits for those loops a bounded time.
    void closeOnceUnwound();
    // True while a write runs that a close must not cut short unasked: a sequence that writes to
    // the ECU, or "Save All" from its Yes until it has returned, between its parameters and its
    // maps and through its wait for the restart's answer too.
    bool writeRuns() const;
    // "Save All" has returned: a close that came during its wait for the restart's answer goes on.
    void saveAllEnded();
    // From a close on no box opens: what is held back from before it is said at the end.
    void beginShutDown();
    // The watch for a silent ECU starts again from now: a live record came, or the poll starts
    // (a connection, the end of a transfer's pause) and records are asked for again.
    void watchForAnswersFromNow();
    // The live records come again after a silence: that it was silent no longer holds, and the
    // packet count starts again.
    void ecuAnswersAgain();
    // Values sent to the ECU since it last answered that it did not acknowledge: map cells whose
    // last value sent waits for its acknowledgement and is not what the ECU is known to hold (a
    // realtime resend of an unchanged cell is no value typed), each once, none of a transfer's
    // own batch (CellWriteWatch::typedUnanswered); and parameter writes (which it never
    // acknowledges) since the watch started, not counting those of a transfer that held the poll
    // off (its own end says what the ECU took).
    int unacknowledgedSinceAnswer() const;

    // Live-display state kept from record to record; all of it starts at zero.
    std::array<int16_t, 16> prevLedState{}; // 1 when the LED's bit was set in the previous record
    int16_t fastRedrawCount = 0;            // records since the last redraw in fast mode
    int16_t packetCount = 0;                // records in the current second
    int lastPacketSecond = 0;               // seconds field of the clock at the previous record

    QPointer<frmMeter> meterTestWindow_;
    LegacyProtocol* legacy_ = nullptr; // child of the window
    bool unloadDone_ = false;
    QPointer<QObject> closeQuestion_; // the question of a close during a write, while it is open
    bool closeAgreed_ = false;        // the window closes, also from a write running
    bool saveAllRuns_ = false;        // "Save All" runs, from its Yes until it returns
    // "Save All" has sent the restart and waits for its answer: nothing is left to stop.
    bool restartWaitRuns_ = false;
    bool closeWhenSaveAllEnds_ = false; // a close came during that wait
    // The caption's own text; the notices standing are said after it.
    QString ordinaryCaption_;
    // The watch for a silent ECU: when it started (the last live record, or the poll's start
    // when later), on the monotonic clock; the parameter writes counted then, and those that
    // went out since while a transfer held the poll off (from the count at its pause).
    // silentSince_ is when the ECU last answered as the notice says it, empty while the ECU is
    // not said silent.
    qint64 answeredAtMs_ = 0;
    qint64 lastSilenceTickMs_ = 0;
    int32_t paramWritesAtAnswer_ = 0, paramWritesAtPause_ = 0, paramWritesWhilePaused_ = 0;
    QString silentSince_;
    QElapsedTimer closeWaitStarted_;
};
