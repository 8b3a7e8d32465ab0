/*
 * Keeps a picture in memory and copies it to the screen on each paint. Every access goes through
 * fitImage, which brings the picture to the widget's current size first, so drawing works before
 * the first resize event too. Drawing through the non-const image() schedules no repaint; the
 * caller has to call update() itself, as cls() does.
 */
#include "picturebox.h"

#include <QPainter>
#include <QPixmap>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // Qt then skips erasing the background, which the retained picture covers completely.
    setAttribute(Qt::WA_OpaquePaintEvent);
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(backColor_);
}

void PictureBox::setBackColor(const QColor& colour) {
    backColor_ = colour;
    cls();
}

const QImage& PictureBox::image() const {
    fitImage();
    return image_;
}

QImage& PictureBox::image() {
    fitImage();
    return image_;
}

void PictureBox::cls() {
    fitImage();
    image_.fill(backColor_);
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image());
}

void PictureBox::resizeEvent(QResizeEvent*) { fitImage(); }

void PictureBox::fitImage() const {
    // At least one pixel each way, because a QPainter cannot draw on an empty QImage.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (size == image_.size()) return;
    // Growing keeps what was drawn; the new area takes the back colour.
    QImage grown(size, QImage::Format_RGB32);
    grown.fill(backColor_);
    QPainter p(&grown);
    p.drawImage(0, 0, image_);
    // Ended before the assignment: copying a QImage that is still being painted on makes a deep
    // copy instead of sharing its data.
    p.end();
    image_ = grown;
}

ImageBox::ImageBox(QWidget* parent) : QLabel(parent) { setScaledContents(true); }

void ImageBox::setPicture(const QImage& picture) {
    picture_ = picture;
    setPixmap(QPixmap::fromImage(picture));
}
