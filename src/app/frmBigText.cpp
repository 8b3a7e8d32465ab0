/*
 * Shows one entry of parameterTable in digits that scale with the window. The constructor builds
 * the controls, files the window in bigTextForms and starts the timer; each tick rereads the
 * chosen entry, so a new choice needs no handler of its own. Resizing takes a separate path:
 * resizeEvent guards Form_Resize, which corrects the window's proportions, then fits the label and
 * its font. Both paths write the window title, so the size put there by a resize lasts until the
 * next tick with a valid choice.
 */
#include "frmBigText.h"

#include "app/frmZorv2.h"
#include "app/mainsettings.h"
#include "basic/numbers.h"
#include "data/globals.h"
#include "platform/controls.h"
#include "platform/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>

QMap<QString, frmBigText*> bigTextForms;

namespace {
// Design, in twips.
constexpr double designWidth = 4710, designHeight = 2280;
constexpr double labelLeft = 120, labelTop = 720;
// What the window keeps around the value label: its width is W - 350, its height H - 1250.
constexpr double marginWidth = 350, marginHeight = 1250;

void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// Returns early when both colours already match, so the five ticks a second do not keep setting an
// equal palette.
void paintLabel(QLabel* label, const QColor& back, const QColor& digits) {
    QPalette p = label->palette();
    if (p.color(QPalette::Window) == back && p.color(QPalette::WindowText) == digits) return;
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::WindowText, digits);
    label->setPalette(p);
}
} // namespace

frmBigText::frmBigText(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmBigText"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt holds the resize event of a hidden widget back until it is shown, so Form_Resize does not
    // run here before Label1 exists.
    resize(twipsToPixels(designWidth), twipsToPixels(designHeight));

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    // Typed text must not become a row: the row number is used as the index into parameterTable.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    place(Combo1, 120, 120, 3015, 315);
    Check1 = new QCheckBox(QStringLiteral("Alarms"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    place(Check1, 3240, 120, 1455, 255);
    Check1->setChecked(true);
    Label1 = new QLabel(QStringLiteral("9999"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setAutoFillBackground(true);
    QFont big = Label1->font();
    big.setFamilies({QStringLiteral("MS UI Gothic"), QStringLiteral("DejaVu Sans"), big.family()});
    big.setPointSizeF(72);
    big.setBold(true);
    Label1->setFont(big);
    place(Label1, labelLeft, labelTop, 4455, 1455);
    paintLabel(Label1, QApplication::palette().color(QPalette::Button), QColor(255, 0, 0));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &frmBigText::Timer1_Timer);

    // Load: kept under its handle, the main window's icon, the list of live items.
    key_ = QString::number(static_cast<qulonglong>(winId()));
    bigTextForms.insert(key_, this);
    if (frmZorv2* main = frmZorv2::instance()) setWindowIcon(main->windowIcon());
    for (const parameterRecord& item : parameterTable)
        Combo1->addItem(item.name);
    Combo1->setCurrentIndex(0);
    Timer1->start();
}

frmBigText::~frmBigText() {
    const auto it = bigTextForms.find(key_);
    // The entry goes only if it still points to this window, so one that another window has since
    // put under the same handle stays.
    if (it != bigTextForms.end() && it.value() == this) bigTextForms.erase(it);
}

void frmBigText::Timer1_Timer() {
    try {
        const int index = listIndex(Combo1);
        // Without a valid row the label reads 999, and the title and colours stay as the last tick
        // left them.
        if (index < 0 || index >= parameterCount) {
            Label1->setText(QStringLiteral("999"));
            return;
        }
        const parameterRecord& item = parameterTable[size_t(index)];
        const QString text = numberText(item.value);
        Label1->setText(text);
        setWindowTitle(item.name + QStringLiteral("  ") + text);
        // The limit is compared with the number read back from the label, so the alarm follows
        // what is shown; a value equal to the limit does not raise it.
        const double shown = parseLocaleNumber(Label1->text());
        if (shown > item.warning && Check1->isChecked())
            paintLabel(Label1, QColor(255, 0, 0), QColor(255, 255, 0));
        else
            paintLabel(Label1, QApplication::palette().color(QPalette::Button), QColor(255, 0, 0));
    } catch (const std::exception&) {
        // The rest of this tick is left undone; the next one starts afresh.
    }
}

void frmBigText::resizeEvent(QResizeEvent*) {
    // The resize call in Form_Resize can bring a nested event at once; the flag keeps it from
    // starting the correction again.
    if (resizing_) return;
    resizing_ = true;
    Form_Resize();
    resizing_ = false;
}

void frmBigText::Form_Resize() {
    const QSize frame = frameGeometry().size() - geometry().size();
    double W = pixelsToTwips(width() + frame.width());
    double H = pixelsToTwips(height() + frame.height());
    const double labelWidth = pixelsToTwips(Label1->width()), labelHeight = pixelsToTwips(Label1->height());
    // Outer sizes in twips. With W = 4710 and H = 2280, 4360 is at least 3 * 1030 = 3090; if the
    // label was 4455 by 1455, 4365 is below 4455 and H becomes about 2703. With H = 3250 instead,
    // 4360 is below 6000, so W becomes 6350.
    if (W - marginWidth >= 3 * (H - marginHeight)) {
        if (labelHeight * 3 < labelWidth) H = (W - marginWidth) / 3 + marginHeight;
    } else {
        W = 3 * (H - marginHeight) + marginWidth;
    }
    const QSize inner(std::max(twipsToPixels(W) - frame.width(), 1),
                      std::max(twipsToPixels(H) - frame.height(), 1));
    if (inner != size()) resize(inner);

    place(Label1, labelLeft, labelTop, std::max(W - marginWidth, 0.0), std::max(H - marginHeight, 0.0));
    const double shownWidth = pixelsToTwips(Label1->width()), shownHeight = pixelsToTwips(Label1->height());
    QFont f = Label1->font();
    // The smaller quotient wins so the digits fit both ways: a label of 4500 by 1500 gives 75
    // points from either side. The floor of 1 keeps the size positive, as Qt requires, when the
    // label has shrunk to nothing.
    f.setPointSizeF(std::max(std::min(shownWidth / 60, shownHeight / 20), 1.0));
    Label1->setFont(f);
    setWindowTitle(numberText(shownWidth) + QStringLiteral("  ") + numberText(shownHeight) +
                   QStringLiteral(" "));
}
