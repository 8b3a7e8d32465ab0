#pragma once
// A picture box that keeps its drawing: everything is drawn into a retained image that is only
// painted onto the screen, so what was drawn stays until the box is cleared. Coordinates of the
// drawing operations are in the box's own pixels.
#include <QColor>
#include <QImage>
#include <QWidget>

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    QColor backColor() const { return backColor_; }
    void setBackColor(const QColor& colour);
    // Fills the whole picture with the back colour.
    void cls();

    // The retained picture, at the box's current size (also while the box is hidden).
    const QImage& image() const;
    QImage& image();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Grows or shrinks the picture to the box's size, keeping what was drawn.
    void fitImage() const;

    QColor backColor_ = Qt::white;
    mutable QImage image_;
};

// An image control: shows a picture stretched over its size and remembers which one it shows.
#include <QLabel>

class ImageBox : public QLabel {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent = nullptr);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

private:
    QImage picture_;
};
