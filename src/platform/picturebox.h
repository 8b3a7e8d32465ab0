#pragma once
// A picture box that keeps its drawing: everything is drawn into a retained image that is only
// painted onto the screen, so what was drawn stays until the box is cleared (also while the box
// is hidden or covered).
//
// The drawing operations take coordinates in the box's own scale: scale units per screen pixel,
// twips (1/1440 inch) at 15 to the pixel unless set otherwise; y grows downward. Tests read the
// retained image's pixels or turn on the recorded list of operations, which keeps every
// operation since the last clear with the coordinates the caller gave.
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPointF>
#include <QPolygon>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QPainter;

class PictureBox : public QWidget {
    Q_OBJECT
  public:
    static constexpr double defaultUnitsPerPixel = 15; // twips

    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // ---- Scale ---------------------------------------------------------------------------------
    double unitsPerPixel() const { return unitsPerPixel_; }
    void setUnitsPerPixel(double units);
    // The inner size in scale units.
    double scaleWidth() const;
    double scaleHeight() const;

    // ---- Colours and font ----------------------------------------------------------------------
    QColor backColor() const { return backColor_; }
    // A back colour other than the present one clears the picture to it.
    void setBackColor(const QColor& colour);
    // Colour of printed text.
    QColor foreColor() const { return foreColor_; }
    void setForeColor(const QColor& colour) { foreColor_ = colour; }
    bool fontBold() const { return bold_; }
    void setFontBold(bool bold) { bold_ = bold; }

    // ---- Drawing -------------------------------------------------------------------------------
    // Fills the whole picture with the back colour and puts the print position at 0, 0.
    void cls();
    // A straight line from (x1, y1) to (x2, y2), both ends included.
    void line(double x1, double y1, double x2, double y2, const QColor& colour);
    // The outline of the rectangle with corners (x1, y1) and (x2, y2).
    void rectangle(double x1, double y1, double x2, double y2, const QColor& colour);
    // Print position: the top-left corner of the next printed text.
    double currentX() const { return currentX_; }
    double currentY() const { return currentY_; }
    void setCurrentX(double x) { currentX_ = x; }
    void setCurrentY(double y) { currentY_ = y; }
    // Prints text in the fore colour with its top-left corner at the print position; the print
    // position moves to the start of the next line.
    void print(const QString& text);
    // The same at (x, y).
    void printAt(double x, double y, const QString& text);
    // Height of a printed line, in scale units.
    double textHeight() const;

    // The retained picture, at the box's current size (also while the box is hidden).
    const QImage& image() const;

    // ---- Recorded operations (tests) -----------------------------------------------------------
    struct Operation {
        enum class Kind { Clear, Line, Rectangle, Text };
        Kind kind = Kind::Clear;
        QPointF from;  // Line, Rectangle: first point; Text: top-left corner
        QPointF to;    // Line, Rectangle: second point
        QColor colour; // Clear: back colour; Text: fore colour
        QString text;
        bool bold = false;
    };
    // Off at creation. While on, every operation is appended; a clear starts the list again.
    void setRecording(bool on);
    bool recording() const { return recording_; }
    const std::vector<Operation>& operations() const { return operations_; }
    void clearOperations() { operations_.clear(); }
    // Clears since creation (counted whether recording or not).
    long long clearCount() const { return clearCount_; }

  signals:
    // The box has a new size (also the first one it is shown with); the picture kept what was
    // drawn, and a grown area has the back colour.
    void resized();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Grows or shrinks the picture to the box's size, keeping what was drawn.
    void fitImage() const;
    // The painter on the retained picture, opened on first use and closed before the picture
    // is shown, read or replaced.
    QPainter& painter();
    void endPainting() const;
    QPoint toPixels(double x, double y) const;
    void setPen(const QColor& colour) const;
    // Lines that join end to start in one colour are drawn as one polyline when the next
    // operation comes (a trace of a plot is hundreds of short lines).
    void flushLines() const;
    // Asks for one repaint however many operations follow before it.
    void changed();

    double unitsPerPixel_ = defaultUnitsPerPixel;
    QColor backColor_ = Qt::white;
    QColor foreColor_ = Qt::black;
    bool bold_ = false;
    double currentX_ = 0, currentY_ = 0;
    mutable QImage image_;
    mutable std::unique_ptr<QPainter> painter_;
    mutable QColor penColour_;     // the painter's pen, while the painter is open
    mutable int painterFont_ = -1; // 0 normal, 1 bold: the painter's font, while it is open
    mutable QPolygon pendingLines_;
    mutable QRgb pendingColour_ = 0;
    bool repaintAsked_ = false;
    bool recording_ = false;
    std::vector<Operation> operations_;
    long long clearCount_ = 0;
};

// An image control: shows a picture stretched over its size and remembers which one it shows.
class ImageBox : public QLabel {
    Q_OBJECT
  public:
    explicit ImageBox(QWidget* parent = nullptr);
    // Showing the picture already shown costs nothing.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

  private:
    QImage picture_;
};
