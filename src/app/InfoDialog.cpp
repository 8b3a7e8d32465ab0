/*
 * Shows a notice and closes it by button or timer, whichever comes first. The constructor only
 * lays out the widgets and connects the signals; text and time are read at the first show, so
 * later changes to infotext or duration have no effect. Closing also deletes the object, so it
 * must be created with new and a plain pointer to it must not be used afterwards.
 */
#include "InfoDialog.h"

#include "platform/twips.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {
void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}
} // namespace

InfoDialog::InfoDialog(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("InfoDialog"));
    setWindowTitle(QStringLiteral("Dialog Caption"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(6030), twipsToPixels(3195));
    move(twipsToPixels(2760), twipsToPixels(3750));

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    QPalette p = lblInfo->palette();
    p.setColor(QPalette::WindowText, QColor(255, 0, 0));
    lblInfo->setPalette(p);
    QFont f = lblInfo->font();
    // Families are tried in order; the label's own family is the last resort.
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), f.family()});
    f.setPointSizeF(22.5);
    f.setBold(true);
    lblInfo->setFont(f);
    place(lblInfo, 600, 360, 4695, 1695);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    place(OKButton, 2040, 2520, 1215, 375);
    connect(OKButton, &QPushButton::clicked, this, &InfoDialog::OKButton_Click);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &InfoDialog::Timer1_Timer);
}

void InfoDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window that is hidden and shown again gets another show event; loaded_ keeps that from
    // starting the countdown afresh.
    if (!loaded_) Form_Load();
}

void InfoDialog::Form_Load() {
    loaded_ = true;
    if (duration == 0) duration = 3000;
    lblInfo->setText(infotext);
    // A negative time would never come round; it closes at once.
    Timer1->setInterval(std::max<int>(duration, 0));
    Timer1->start();
}

void InfoDialog::OKButton_Click() {
    Timer1->stop();
    close();
}

void InfoDialog::Timer1_Timer() {
    // A QTimer repeats until it is stopped.
    Timer1->stop();
    close();
}
