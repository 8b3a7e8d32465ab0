// The main window's controls, their design in twips and their placement for the screen.
#include "frmZorv2.h"

#include "app/ZorvGauge.h"
#include "app/ZorvMeter.h"
#include "app/mainlayout.h"
#include "app/mainsettings.h"
#include "app/programicon.h"
#include "data/globals.h"
#include "platform/comports.h"
#include "platform/controls.h"
#include "platform/picturebox.h"
#include "platform/repaintpacer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

using namespace controls;

namespace {
// ---- Design of the window, in twips ----------------------------------------------------------
// Outer size at design; the height is recomputed at load from the screen height.
constexpr double designWidth = 11895;
// Also stands in for the screen height in layOutForScreen when there is no screen to ask.
constexpr double designHeight = 11340;
// What the window frame and caption take of the outer size.
constexpr double frameWidth = 120;
// Taken off an outer height in createControls and again in applyLayout, because setFixedSize sets
// the area inside the frame: 11340 - 450 leaves 10890 twips at design.
constexpr double frameHeight = 450;

// Connection panel at the top left, the value panel right of it, the two LED columns at the
// right edge; gauges under the connection panel; the right-hand column under the LED columns.
constexpr double frame1Left = 120, frame1Top = 60, frame1Width = 6000, frame1Height = 1800;
// The panels stand side by side: the connection panel ends at 120 + 6000 = 6120, this one runs
// from 6240 to 8340, the LED columns from 8400 to 10050 and from 10110 to 11760. That just fits
// the inner width of 11895 - 120 = 11775, so widening one panel means moving those right of it.
constexpr double frameDataLeft = 6240, frameDataTop = 60, frameDataWidth = 2100;
constexpr double frameLedsLeft = 8400, frameLedsTop = 60, frameLedsWidth = 1650;
constexpr double frameStatus2Left = 10110, frameStatus2Top = 60, frameStatus2Width = 1650;
// Positions inside the LED frames, not in the window. They serve until applyLayout puts computed
// ones in their place.
constexpr double ledDesignLeft = 120, ledDesignTop = 240, ledDesignSize = 255;
// A step of 270 with labels 255 high leaves 15 twips between rows; the last row, 12, lies at 240 +
// 12 * 270 = 3480.
constexpr double valueRowTop = 240, valueRowStep = 270;
// Same left edge and width as FrameLeds, as column 2 has those of frameStatus2, so the controls
// below line up with the LED frames. The two pairs are separate constants and have to be changed
// together.
constexpr double column1Left = 8400, column1Width = 1650;
constexpr double column2Left = 10110, column2Width = 1650;
// buttonHeight and checkHeight are also used by applyLayout to step down the last command rows, so
// changing them moves those rows as well as resizing the controls.
constexpr double buttonHeight = 375, comboHeight = 315, labelHeight = 255, checkHeight = 255,
                 textHeight = 285;
constexpr double infoButtonWidth = 600;
// Ends at 120 + 8040 = 8160, short of the right-hand column at 8400.
constexpr double trendLeft = 120, trendWidth = 8040;

// Indexed like Label5, which is not the row order: the last entry, 10, stands in row 11 because
// the K-type caption takes row 10.
const char* const valueCaptions[] = {"RPM:",   "TempW",    "TempA", "Voltage", "MAP:",    "Throttle",
                                     "Lambda", "Inj duty", "PID 1", "PID 2",   "Ign adv."};
// One caption for each of the ten lblValueMux elements, in the same order.
const char* const muxCaptions[] = {"Tair2", "Toil", "par14", "par15", "knock1",
                                   "V2",    "V3",   "V4",    "AD9",   "AD10"};
// Read with indexes 0 to ledCount - 1, without a range check: a larger ledCount needs more
// captions here first.
const char* const ledCaptions[] = {
    "0",    "Choke", "StartHelp",  "Injection",    "Accelpump", "Ignition", "IgnChargeError", "IgnSparkError",
    "Idle", "9",     "Motorbrake", "Launch / ALS", "Stopped",   "Running",  "RPM Shift",      "RPM Limiter"};
// Split at ";" by copyWarningLeds, the position giving the LED's index, so a caption cannot
// contain a semicolon and an unused place still needs its entry.
const QString warningCaptions =
    QStringLiteral("Warn Active;Warn LED;RPM lim;Ign Cut;Fuel Cut;Shut DOWN;Xmap1;Xmap2;"
                   "8;9;10;11;Inj Start Err;Inj Stop Err;Ign Start Err;Ign Stop Err");

// The port list: "COM1".."COM25", and in the opened list the device each one stands for. The
// devices are looked up again whenever the list opens, so an adapter plugged in later shows.
class PortList : public QComboBox {
  public:
    // The list is a two-column table: column 0 holds the port name, column 1 the device. The table
    // view shows both in the opened list, while model column 0 keeps the closed box to the name
    // alone. The rows come later, from fill().
    explicit PortList(QWidget* parent) : QComboBox(parent) {
        auto* model = new QStandardItemModel(0, 2, this);
        setModel(model);
        auto* view = new QTableView(this);
        view->horizontalHeader()->hide();
        view->verticalHeader()->hide();
        // The name and its device are highlighted as one entry, whichever of the two cells the
        // mouse is on.
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setShowGrid(false);
        view->horizontalHeader()->setStretchLastSection(true);
        setView(view);
        setModelColumn(0);
        // Emitted for changes made by the program too, so the tooltip also follows a port that is
        // set from code.
        connect(this, &QComboBox::currentIndexChanged, this, [this](int) { describeCurrent(); });
    }
    // Row r stands for COM(r + 1). showPopup, describeCurrent and cmdFlash_Click, which passes
    // list index + 1 to the flasher, all count on this, so no row may be left out or sorted
    // elsewhere. Emptying the list drops the current entry, so a choice made earlier has to be set
    // again afterwards.
    void fill() {
        auto* m = static_cast<QStandardItemModel*>(model());
        // removeRows leaves the two columns in place, where clear() would reset them as well.
        m->removeRows(0, m->rowCount());
        for (int n = 1; n <= portListCount; ++n)
            m->appendRow({new QStandardItem(QStringLiteral("COM%1").arg(n)), new QStandardItem});
    }
    // The device COMn stands for, or a note that there is none.
    static QString deviceText(int n) {
        // An empty answer means that nothing stands behind this port number; it becomes a readable
        // note, so neither the list nor the tooltip shows a blank.
        const QString device = resolveComPort(n);
        return device.isEmpty() ? QStringLiteral("no device") : device;
    }
    // Fills the device column anew before handing over to QComboBox::showPopup; texts and width
    // have to be ready by then, as the base class sizes and shows the list.
    void showPopup() override {
        auto* m = static_cast<QStandardItemModel*>(model());
        for (int row = 0; row < m->rowCount(); ++row)
            m->item(row, 1)->setText(deviceText(row + 1));
        // The popup would otherwise be only about as wide as the closed box, too narrow for two
        // columns. Column 0 is fitted first because its new width goes into the sum; the sample
        // path and 40 pixels of slack make room for the device.
        auto* v = static_cast<QTableView*>(view());
        v->resizeColumnToContents(0);
        v->setMinimumWidth(v->columnWidth(0) +
                           v->fontMetrics().horizontalAdvance(QStringLiteral("/dev/ttyUSB00  ")) + 40);
        QComboBox::showPopup();
    }
    void describeCurrent() {
        // The index is -1 when no entry is chosen, which clears the tooltip. Index 2 gives "COM3:
        // " and the device found for port 3.
        const int index = currentIndex();
        setToolTip(index < 0 ? QString()
                             : QStringLiteral("COM%1: %2").arg(index + 1).arg(deviceText(index + 1)));
    }
};
} // namespace

// ---- The window's design ---------------------------------------------------------------------

void frmZorv2::createControls() {
    // A fixed window without minimise and maximise buttons.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The design's small sans-serif, or the narrowest near it on this system.
    QFont f = font();
    // Qt tries the families in this order; the font the window already had comes last, so there is
    // one to fall back on.
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Arial"), QStringLiteral("DejaVu Sans Condensed"), f.family()});
    // Set in pixels, not points, so that the text keeps its proportion to controls whose sizes are
    // converted from twips to pixels, whatever the screen's resolution setting.
    f.setPixelSize(11);
    setFont(f);
    // The width of 11895 - 120 = 11775 twips stays for good; the height is provisional, as
    // applyLayout sets it again.
    setFixedSize(twipsToPixels(designWidth - frameWidth), twipsToPixels(designHeight - frameHeight));
    // The program's icon; the other windows take it from the application.
    setWindowIcon(programIcon());
    QApplication::setWindowIcon(windowIcon());
    new RepaintPacer(this, liveRepaintFrameMs);

    // Connection panel.
    Frame1 = named(new QGroupBox(this), "Frame1");
    place(Frame1, frame1Left, frame1Top, frame1Width, frame1Height);
    // Controls made inside a group box are placed relative to that box: this caption at 120, 240
    // lies at 240, 300 in the window.
    lblPortCaption = label(Frame1, "lblPortCaption", QStringLiteral("Port"));
    place(lblPortCaption, 120, 240, 1200, 195);
    // Kept in a plain QComboBox member, but fillPortList casts it back to PortList, so no other
    // kind of combo box may be put here.
    auto* ports = new PortList(Frame1);
    ComboPort = named<QComboBox>(ports, "ComboPort");
    ComboPort->setEditable(true);
    // Text typed into the box is not added to the list, which would break the rule that row r is
    // COM(r + 1).
    ComboPort->setInsertPolicy(QComboBox::NoInsert);
    place(ComboPort, 120, 450, 1080, comboHeight);
    lblBaudCaption = label(Frame1, "lblBaudCaption", QStringLiteral("Baud rate"));
    place(lblBaudCaption, 1300, 240, 1080, 195);
    ComboBaud = list(Frame1, "ComboBaud");
    place(ComboBaud, 1300, 450, 1080, comboHeight);
    lblRefreshCaption = label(Frame1, "lblRefreshCaption", QStringLiteral("Refresh"));
    place(lblRefreshCaption, 2480, 240, 840, 195);
    ComboRefresh = list(Frame1, "ComboRefresh");
    place(ComboRefresh, 2480, 450, 840, comboHeight);
    btnConnect = button(Frame1, "btnConnect", QStringLiteral("Connect"));
    place(btnConnect, 3420, 360, 1080, 405);
    Command2 = button(Frame1, "Command2", QStringLiteral("Restart device"));
    place(Command2, 4590, 240, 1290, buttonHeight);
    Command5 = button(Frame1, "Command5", QStringLiteral("Ignition debug"));
    place(Command5, 4590, 660, 1290, buttonHeight);
    Command6 = button(Frame1, "Command6", QStringLiteral("Disp"));
    place(Command6, 4590, 1080, 1290, buttonHeight);
    lblStateCaption = label(Frame1, "lblStateCaption", QStringLiteral("Comm state"));
    place(lblStateCaption, 120, 870, 1200, 195);
    lblState = label(Frame1, "lblState", QString(), true);
    place(lblState, 120, 1080, 2400, labelHeight);
    lblPacketsCaption = label(Frame1, "lblPacketsCaption", QStringLiteral("Packets / s"));
    place(lblPacketsCaption, 2640, 870, 960, 195);
    lblPackets = label(Frame1, "lblPackets", QString(), true);
    place(lblPackets, 2640, 1080, 840, labelHeight);
    chkDatalog = checkBox(Frame1, "chkDatalog", QStringLiteral("Save data to .txt"));
    place(chkDatalog, 120, 1440, 1680, checkHeight);
    // Wide enough for the name logging gives ("DATA_" with date and time) and for the longest
    // versions an ECU reports at its start; the versions take the row's free end.
    txtDatalogFile = named(new QLineEdit(Frame1), "txtDatalogFile");
    // Ends at 1860 + 1620 = 3480, where the version label can start at 3540 and run to 5940 within
    // the panel's 6000.
    place(txtDatalogFile, 1860, 1410, 1620, textHeight);
    lblHwver = label(Frame1, "lblHwver", QStringLiteral("hwVer: "), true);
    place(lblHwver, 3540, 1425, 2400, labelHeight);
    lblHwver->hide();
    CheckNewCommunication = checkBox(Frame1, "CheckNewCommunication", QStringLiteral("v4"));
    // Lies within the place of lblHwver (3540 to 5940); the two do not collide as long as this box
    // stays hidden.
    place(CheckNewCommunication, 3600, 1440, 600, checkHeight);
    // Hidden but still read: while it is checked, btnAsetukset_Click opens frmVlk4parameters,
    // otherwise frmMisc.
    CheckNewCommunication->setChecked(true);
    CheckNewCommunication->hide();
    // These three are given no place because they are hidden right away; showing one means placing
    // it first.
    lblInput = label(Frame1, "lblInput", QString());
    Label4 = label(Frame1, "Label4", QStringLiteral("Error"));
    ErrorText = label(Frame1, "ErrorText", QString());
    for (QLabel* hidden : {lblInput, Label4, ErrorText})
        hidden->hide();

    // Live values: captions left, values right.
    FrameData = named(new QGroupBox(this), "FrameData");
    // The height is provisional, as it is for both LED frames; applyLayout sets the final ones.
    place(FrameData, frameDataLeft, frameDataTop, frameDataWidth, 3900);
    // Only created here. They are placed together with the values below, since a caption's index
    // and its row differ at the end.
    for (int i = 0; i <= 10; ++i)
        Label5.push_back(element(new QLabel(QString::fromLatin1(valueCaptions[i]), FrameData), "Label5", i));
    Label3 = label(FrameData, "Label3", QStringLiteral("K-type"));
    lblFeatures = label(FrameData, "lblFeatures", QStringLiteral("Volt (5v)"));
    // Thirteen values, two more than Label5 has captions: the K-type and feature captions fill the
    // gap.
    for (int i = 0; i <= 12; ++i) {
        auto* v = element(new QLabel(FrameData), "lblValue", i);
        v->setFrameShape(QFrame::Panel);
        v->setFrameShadow(QFrame::Sunken);
        // Filled, so that a new text repaints the label alone and not the frame behind it; of
        // fixed size, so that a new text asks nothing of the frame's layout.
        v->setAutoFillBackground(true);
        place(v, 1080, valueRowTop + i * valueRowStep, 900, labelHeight);
        // Comes after place, because it fixes whatever size the label has at this moment.
        v->setFixedSize(v->size());
        lblValue.push_back(v);
        // Rows 0 to 9 take Label5 of the same index, row 10 takes "K-type", row 11 takes
        // Label5[10] ("Ign adv.") and row 12 takes lblFeatures. A value inserted in the middle has
        // to shift this mapping too.
        QLabel* caption = i <= 9 ? Label5[size_t(i)] : i == 10 ? Label3 : i == 11 ? Label5[10] : lblFeatures;
        place(caption, 120, valueRowTop + i * valueRowStep, 940, labelHeight);
    }
    Label9 = label(FrameData, "Label9", QStringLiteral("Accel"));
    Label9->hide();

    // Multiplexed values under the gauges, two rows of five.
    for (int i = 0; i <= 9; ++i) {
        // The remainder gives the column and the whole-number quotient the row: i = 7 is column 2,
        // row 1, so left = 120 + 2 * 1200 = 2520 and top = 3360 + 300 = 3660. applyLayout does not
        // move these labels, so the trend plot it places has to start below 3660 + 255 = 3915.
        const double left = 120 + (i % 5) * 1200, top = 3360 + (i / 5) * 300;
        auto* name = element(new QLabel(QString::fromLatin1(muxCaptions[i]), this), "lblMuxName", i);
        place(name, left, top, 540, labelHeight);
        lblMuxName.push_back(name);
        // Shows its own index at first.
        auto* v = element(new QLabel(QString::number(i), this), "lblValueMux", i);
        v->setFrameShape(QFrame::Panel);
        v->setFrameShadow(QFrame::Sunken);
        v->setAutoFillBackground(true);
        // Name and value take 540 + 600 = 1140 of the 1200 step, which leaves 60 twips before the
        // next pair.
        place(v, left + 540, top, 600, labelHeight);
        v->setFixedSize(v->size());
        lblValueMux.push_back(v);
    }

    // Status LEDs.
    FrameLeds = named(new QGroupBox(this), "FrameLeds");
    place(FrameLeds, frameLedsLeft, frameLedsTop, frameLedsWidth, 4000);
    for (int i = 0; i < ledCount; ++i) {
        auto* led = element(new ImageBox(FrameLeds), "imgLed", i);
        // The step is 255 + 20 = 275, so an LED with index 15 would lie at 240 + 15 * 275 = 4365,
        // below the frame's provisional 4000. The column fits only once applyLayout has run.
        place(led, ledDesignLeft, ledDesignTop + i * (ledDesignSize + 20), ledDesignSize, ledDesignSize);
        imgLed.push_back(led);
        auto* caption = element(new QLabel(QString::fromLatin1(ledCaptions[i]), FrameLeds), "lblLED", i);
        // Starts at 420 and is 1650 - 450 = 1200 wide, ending 30 twips inside the frame.
        // applyLayout keeps this width and changes only place and height.
        place(caption, ledDesignLeft + 300, ledDesignTop + i * (ledDesignSize + 20), frameLedsWidth - 450,
              ledDesignSize);
        lblLED.push_back(caption);
    }
    // Only the caption goes; LED 0 itself stays visible, and the label keeps its element so that
    // the indexes still match.
    lblLED[0]->hide();
    Command9 = button(FrameLeds, "Command9", QStringLiteral("V4"));
    Command9->hide();

    // Warning LEDs: element 0 is designed, the others are made at load as copies of it.
    frameStatus2 = named(new QGroupBox(this), "frameStatus2");
    place(frameStatus2, frameStatus2Left, frameStatus2Top, frameStatus2Width, 4000);
    // The lists hold just this one element until copyWarningLeds has run, so nothing may index
    // further before that.
    imgStatus2Led.push_back(element(new ImageBox(frameStatus2), "imgStatus2Led", 0));
    place(imgStatus2Led[0], ledDesignLeft, ledDesignTop, ledDesignSize, ledDesignSize);
    lblStatus2.push_back(element(new QLabel(frameStatus2), "lblStatus2", 0));
    place(lblStatus2[0], ledDesignLeft + 300, ledDesignTop, frameStatus2Width - 450, ledDesignSize);
    // Starts as a copy of the window's font, which is why that one is set first. The other warning
    // captions later take this font from element 0.
    QFont serif = font();
    serif.setFamilies({QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"),
                       QStringLiteral("DejaVu Serif Condensed")});
    // Lets Qt pick some serif font when none of the named families is installed.
    serif.setStyleHint(QFont::Serif);
    serif.setPixelSize(12);
    lblStatus2[0]->setFont(serif);

    // Gauges, and the two windows' buttons between them and the value panel.
    ZorvMeterRpm = named(new ZorvMeter(this), "ZorvMeterRpm");
    // The three gauges are 1380 square at steps of 1500, ending at 4500 before the buttons at
    // 4680. They start 60 twips below the connection panel (60 + 1800 = 1860) and end at 3300, 60
    // above the multiplexed values.
    place(ZorvMeterRpm, 120, 1920, 1380, 1380);
    ZorvMeterboost = named(new ZorvMeter(this), "ZorvMeterboost");
    place(ZorvMeterboost, 1620, 1920, 1380, 1380);
    ZorvGauge3 = named(new ZorvGauge(this), "ZorvGauge3");
    place(ZorvGauge3, 3120, 1920, 1380, 1380);
    ZorvGauge3->setCaption(QStringLiteral("Throttle"));
    btnDatalogTrend = button(this, "btnDatalogTrend", QStringLiteral("View datalog"));
    place(btnDatalogTrend, 4680, 2040, 1320, buttonHeight);
    btnTuningHelp = button(this, "btnTuningHelp", QStringLiteral("TuningHelper"));
    place(btnTuningHelp, 4680, 2520, 1320, buttonHeight);

    // Trend plots across the lower left.
    picTrend = named(new PictureBox(this), "picTrend");
    // Left and width are final; applyLayout replaces the tops and gives both plots one common
    // height.
    place(picTrend, trendLeft, 4100, trendWidth, 1800);
    picTrend2 = named(new PictureBox(this), "picTrend2");
    place(picTrend2, trendLeft, 5940, trendWidth, 1800);

    // Right-hand column, under the LED columns (tops are set at load).
    btnKartat = button(this, "btnKartat", QStringLiteral("Kartat"));
    // For most of this column applyLayout changes the top alone, so the left edges and widths
    // given here remain. CheckDisableTrend, the two text boxes and the read and save buttons get a
    // new left edge as well.
    place(btnKartat, column1Left, 4200, column1Width, buttonHeight);
    ComboMapScreenSize = list(this, "ComboMapScreenSize");
    place(ComboMapScreenSize, column2Left, 4200, column2Width, comboHeight);
    lblLh = label(this, "lblLh", QStringLiteral("Litres/hour"), true);
    lblLh->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(lblLh, column2Left, 4600, column2Width, labelHeight);
    lblBytesRec = label(this, "lblBytesRec", QStringLiteral("0"), true);
    place(lblBytesRec, column2Left, 4900, 840, labelHeight);
    Label10 = label(this, "Label10", QStringLiteral("bytes rec"));
    place(Label10, column2Left + 900, 4900, column2Width - 900, labelHeight);
    btnAsetukset = button(this, "btnAsetukset", QStringLiteral("Asetukset"));
    place(btnAsetukset, column1Left, 4600, column1Width, buttonHeight);
    chkSlowTrend = checkBox(this, "chkSlowTrend", QStringLiteral("Slow trend refsesh"));
    place(chkSlowTrend, column1Left, 5000, 1710, checkHeight); // a little wider than the column: its caption
    chkSlowTrend->setChecked(true);
    CheckDisableTrend = checkBox(this, "CheckDisableTrend", QStringLiteral("disable trend"));
    place(CheckDisableTrend, column1Left, 5300, column1Width, checkHeight);
    // A list with one element; the read and save commands use element 0.
    txtName = {element(new QLineEdit(QStringLiteral("Car Name"), this), "txtName", 0)};
    txtName[0]->setToolTip(QStringLiteral("Car Name"));
    place(txtName[0], column1Left, 5600, column1Width, textHeight);
    txtInfo = {element(new QLineEdit(QStringLiteral("Car info"), this), "txtInfo", 0)};
    txtInfo[0]->setToolTip(QStringLiteral("Car Info"));
    // Spans both columns and the gap between them: 1650 + 1650 + (10110 - 8400 - 1650) = 3360,
    // ending at 11760 like column 2.
    place(txtInfo[0], column1Left, 5900,
          column1Width + column2Width + (column2Left - column1Left - column1Width), textHeight);
    btnReadInfo = button(this, "btnReadInfo", QStringLiteral("read"));
    // Starts at 8400 + 1650 + 100 = 10150 and ends at 10750; the save button follows from 10950 to
    // 11550. applyLayout works out new left edges from this button's width.
    place(btnReadInfo, column1Left + column1Width + 100, 5600, infoButtonWidth, textHeight);
    btnSaveInfo = button(this, "btnSaveInfo", QStringLiteral("save"));
    place(btnSaveInfo, column1Left + column1Width + 900, 5600, infoButtonWidth, textHeight);
    btnReadAll = button(this, "btnReadAll", QStringLiteral("Read ALL"));
    btnReadAll->setToolTip(QStringLiteral("Read all settings from ECU"));
    place(btnReadAll, column1Left, 6300, column1Width, buttonHeight);
    btnSaveAll = button(this, "btnSaveAll", QStringLiteral("Save All"));
    btnSaveAll->setToolTip(QStringLiteral("Send all settings to ECU"));
    place(btnSaveAll, column2Left, 6300, column2Width, buttonHeight);
    cmdFlash = button(this, "cmdFlash", QStringLiteral("Flash programmer"));
    place(cmdFlash, column1Left, 6700, column1Width, buttonHeight);
    chkUseSound = checkBox(this, "chkUseSound", QStringLiteral("Use Sound alarms"));
    place(chkUseSound, column2Left, 6700, column2Width, checkHeight);
    chkScope = checkBox(this, "chkScope", QStringLiteral("Scope"));
    place(chkScope, column2Left, 7000, column2Width, checkHeight);
    Commandtes = button(this, "Commandtes", QStringLiteral("Command1"));
    place(Commandtes, column1Left, 7100, 495, 495);

    // Hidden commands.
    btnBackup = button(this, "btnBackup", QStringLiteral("Backup EEPROM"));
    // The buttons of this group are connected below like the visible ones, so showing and placing
    // one is enough to bring it into use.
    btnUploadEEPROM = button(this, "btnUploadEEPROM", QStringLiteral("Upload EEPROM"));
    Command8 = button(this, "Command8", QStringLiteral("Command8"));
    Frame5 = named(new QGroupBox(QStringLiteral("Opt test"), this), "Frame5");
    Command3 = button(Frame5, "Command3", QStringLiteral("+"));
    Command4 = button(Frame5, "Command4", QStringLiteral("-"));
    // Command3 and Command4 are not listed because hiding Frame5, their parent, hides them too.
    for (QWidget* hidden : std::initializer_list<QWidget*>{btnBackup, btnUploadEEPROM, Command8, Frame5})
        hidden->hide();

    // Timers; those enabled at design run from load on.
    TimerRequestData = timer(this, "TimerRequestData", 200);
    connect(TimerRequestData, &QTimer::timeout, this, &frmZorv2::TimerRequestData_Timer);
    Timer1 = timer(this, "Timer1", 500);
    connect(Timer1, &QTimer::timeout, this, &frmZorv2::Timer1_Timer);
    TimerEEReadUpdater = timer(this, "TimerEEReadUpdater", 400);
    connect(TimerEEReadUpdater, &QTimer::timeout, this, &frmZorv2::TimerEEReadUpdater_Timer);
    TimerTrendRefresh = timer(this, "TimerTrendRefresh", 1000);
    connect(TimerTrendRefresh, &QTimer::timeout, this, &frmZorv2::TimerTrendRefresh_Timer);
    Timersound = timer(this, "Timersound", 200);
    connect(Timersound, &QTimer::timeout, this, &frmZorv2::Timersound_Timer);
    TimerEcuSilence = timer(this, "TimerEcuSilence", 250);
    connect(TimerEcuSilence, &QTimer::timeout, this, &frmZorv2::TimerEcuSilence_Timer);
    // TimerRequestData is created and connected but left out here, so it stays still until
    // something starts it. The others can fire as soon as events are processed, though not within
    // this method, so what their handlers use has to be ready before the first pass of events.
    for (QTimer* t : {Timer1, TimerEEReadUpdater, TimerTrendRefresh, Timersound, TimerEcuSilence})
        t->start();

    // Event handlers of this window's own controls.
    connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnect_Click(); });
    // activated comes only from the user's choice, also when the same entry is picked again;
    // setting the index from code does not run the handler.
    connect(ComboRefresh, &QComboBox::activated, this, [this](int) { ComboRefresh_Click(); });
    connect(ComboMapScreenSize, &QComboBox::activated, this, [this](int) { ComboMapScreenSize_Click(); });
    // clicked is not emitted by setChecked, so restoring the box from code does not run the
    // handler, unlike the logging box below.
    connect(chkUseSound, &QCheckBox::clicked, this, [this] { chkUseSound_Click(); });
    // Every change of the logging box counts, also one made by the program.
    connect(chkDatalog, &QCheckBox::toggled, this, [this](bool) { chkDatalog_Click(); });
    connect(btnReadAll, &QPushButton::clicked, this, [this] { btnReadAll_Click(); });
    connect(btnSaveAll, &QPushButton::clicked, this, [this] { btnSaveAll_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(cmdFlash, &QPushButton::clicked, this, [this] { cmdFlash_Click(); });
    connect(btnKartat, &QPushButton::clicked, this, [this] { btnKartat_Click(); });
    connect(btnAsetukset, &QPushButton::clicked, this, [this] { btnAsetukset_Click(); });
    connect(btnReadInfo, &QPushButton::clicked, this, [this] { btnReadInfo_Click(); });
    connect(btnSaveInfo, &QPushButton::clicked, this, [this] { btnSaveInfo_Click(); });
    connect(btnDatalogTrend, &QPushButton::clicked, this, [this] { btnDatalogTrend_Click(); });
    connect(btnTuningHelp, &QPushButton::clicked, this, [this] { btnTuningHelp_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // Only the user's tick asks for the scope stream.
    connect(chkScope, &QCheckBox::clicked, this, [this] { chkScope_Click(); });
    connect(Commandtes, &QPushButton::clicked, this, [this] { Commandtes_Click(); });
    connect(btnBackup, &QPushButton::clicked, this, [this] { btnBackup_Click(); });
    connect(btnUploadEEPROM, &QPushButton::clicked, this, [this] { btnUploadEEPROM_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
}

// Needs the element 0 that createControls makes, and has to run before applyLayout, which indexes
// the warning LEDs up to ledCount - 1. It appends to the lists, so it is meant to be called once.
void frmZorv2::copyWarningLeds() {
    // Warning LEDs 1..15 as copies of element 0.
    const QStringList captions = warningCaptions.split(';');
    for (int i = 1; i < ledCount; ++i) {
        auto* led = element(new ImageBox(frameStatus2), "imgStatus2Led", i);
        // The copies lie exactly on top of element 0 until applyLayout spreads them down the
        // frame.
        led->setGeometry(imgStatus2Led[0]->geometry());
        led->hide();
        imgStatus2Led.push_back(led);
        auto* caption = element(new QLabel(frameStatus2), "lblStatus2", i);
        caption->setGeometry(lblStatus2[0]->geometry());
        caption->setFont(lblStatus2[0]->font());
        caption->hide();
        lblStatus2.push_back(caption);
    }
    // Starts at 0, unlike the loop above: element 0 has had no picture or caption so far either.
    for (int i = 0; i < ledCount; ++i) {
        imgStatus2Led[size_t(i)]->setPicture(ledGrey);
        imgStatus2Led[size_t(i)]->show();
        // value() gives an empty text for an index past the last caption, where operator[] would
        // be out of range.
        lblStatus2[size_t(i)]->setText(captions.value(i));
        lblStatus2[size_t(i)]->show();
    }
}

void frmZorv2::layOutForScreen() {
    // The screen the window is on comes first, then the primary one; with neither, the design
    // height is used below.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // geometry() is the whole screen in pixels, including any space a task bar takes. Multiplying
    // by twipsPerPixel brings it to the unit the layout is computed in.
    applyLayout(screen ? screen->geometry().height() * double(twipsPerPixel) : designHeight);
}

// The port list is empty until this has run, so a stored port can be selected only afterwards. The
// cast holds because createControls puts a PortList behind ComboPort.
void frmZorv2::fillPortList() {
    auto* ports = static_cast<PortList*>(ComboPort);
    ports->fill();
}

// Measures the controls, lets computeMainLayout work out the places from those numbers and the
// screen height, then moves the controls. createControls and copyWarningLeds have to come first.
// The measurements come from the controls themselves, so a second call starts from where the first
// one left them.
void frmZorv2::applyLayout(double screenHeight) {
    // Everything is measured before the first place call below, as that moves the very controls
    // read here.
    MainLayoutDesign d;
    d.status2LedTop = topOf(imgStatus2Led[0]);
    d.status2LedLeft = leftOf(imgStatus2Led[0]);
    d.ledTop = topOf(imgLed[0]);
    d.ledLeft = leftOf(imgLed[0]);
    d.frameLedsTop = topOf(FrameLeds);
    d.frameDataTop = topOf(FrameData);
    // The last value row, measured inside FrameData; with the frame's own top it gives the place
    // in the window, at design 60 + 3480 = 3540.
    d.lblValue12Top = topOf(lblValue[12]);
    d.btnKartatHeight = heightOf(btnKartat);
    d.comboMapScreenSizeHeight = heightOf(ComboMapScreenSize);
    d.lblLhHeight = heightOf(lblLh);
    d.btnAsetuksetHeight = heightOf(btnAsetukset);
    d.chkSlowTrendLeft = leftOf(chkSlowTrend);
    d.chkSlowTrendHeight = heightOf(chkSlowTrend);
    d.checkDisableTrendHeight = heightOf(CheckDisableTrend);
    d.txtNameWidth = widthOf(txtName[0]);
    d.txtNameHeight = heightOf(txtName[0]);
    d.txtInfoHeight = heightOf(txtInfo[0]);
    d.btnReadInfoWidth = widthOf(btnReadInfo);
    const MainLayout l = computeMainLayout(screenHeight, d);

    // LEDs are square with the computed side, and each caption takes the same top and height so
    // that it stays level with its LED; caption widths are kept.
    for (int i = 0; i < ledCount; ++i) {
        place(imgStatus2Led[size_t(i)], l.status2LedLeft, l.status2LedTop[size_t(i)], l.ledSize, l.ledSize);
        QLabel* c = lblStatus2[size_t(i)];
        place(c, l.status2LabelLeft, l.status2LedTop[size_t(i)], widthOf(c), l.ledSize);
    }
    placeHeight(frameStatus2, l.frameStatus2Height);
    for (int i = 0; i < ledCount; ++i) {
        place(imgLed[size_t(i)], l.ledLeft, l.ledTop[size_t(i)], l.ledSize, l.ledSize);
        QLabel* c = lblLED[size_t(i)];
        place(c, l.ledLabelLeft, l.ledTop[size_t(i)], widthOf(c), l.ledSize);
    }
    placeHeight(FrameLeds, l.frameLedsHeight);
    placeHeight(FrameData, l.frameDataHeight);

    placeTop(btnKartat, l.btnKartatTop);
    placeTop(ComboMapScreenSize, l.comboMapScreenSizeTop);
    placeTop(lblLh, l.lblLhTop);
    placeTop(lblBytesRec, l.lblBytesRecTop);
    placeTop(Label10, l.label10Top);
    placeTop(btnAsetukset, l.btnAsetuksetTop);
    placeTop(chkSlowTrend, l.chkSlowTrendTop);
    // Gets a left edge too, not just a top, while its size is passed back unchanged.
    place(CheckDisableTrend, l.checkDisableTrendLeft, l.checkDisableTrendTop, widthOf(CheckDisableTrend),
          heightOf(CheckDisableTrend));
    place(txtName[0], l.txtLeft, l.txtNameTop, widthOf(txtName[0]), heightOf(txtName[0]));
    place(txtInfo[0], l.txtLeft, l.txtInfoTop, widthOf(txtInfo[0]), heightOf(txtInfo[0]));
    place(btnReadInfo, l.btnReadInfoLeft, l.infoButtonsTop, widthOf(btnReadInfo), heightOf(btnReadInfo));
    place(btnSaveInfo, l.btnSaveInfoLeft, l.infoButtonsTop, widthOf(btnSaveInfo), heightOf(btnSaveInfo));
    placeTop(btnReadAll, l.commandsTop);
    placeTop(btnSaveAll, l.commandsTop);
    // One button row down: 375 + 40 = 415 twips below commandsTop, level with the sound box in
    // column 2.
    placeTop(cmdFlash, l.commandsTop + buttonHeight + 40);
    placeTop(chkUseSound, l.commandsTop + buttonHeight + 40);
    // A check box is lower than a button, so this row starts at 415 + 255 + 40 = 710 below
    // commandsTop, while Commandtes in column 1 starts at 2 * 415 = 830.
    placeTop(chkScope, l.commandsTop + buttonHeight + 40 + checkHeight + 40);
    placeTop(Commandtes, l.commandsTop + 2 * (buttonHeight + 40));

    placeTop(picTrend, l.picTrendTop);
    placeHeight(picTrend, l.picTrendHeight);
    placeTop(picTrend2, l.picTrend2Top);
    // Takes the height of the first plot; the layout has just one height for the two.
    placeHeight(picTrend2, l.picTrendHeight);
    // The width stays as createControls fixed it. The computed height is an outer one, so the
    // frame's share comes off before it is set.
    setFixedSize(width(), twipsToPixels(l.windowHeight - frameHeight));
}
