#pragma once
// The dial gauge: a whole number from 0 to 100 as a hand on a 270-degree dial, with a caption
// inside the dial. The main window hosts one for the throttle.
#include <QString>
#include <QWidget>
#include <cstdint>

class ZorvGauge : public QWidget {
    Q_OBJECT
public:
    explicit ZorvGauge(QWidget* parent = nullptr);

    // Kept within 0..100.
    int32_t value() const { return value_; }
    void setValue(int32_t v);
    QString Caption() const { return caption_; }
    void setCaption(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t value_ = 0;
    int32_t lastDrawn_ = 0;
    QString caption_ = QStringLiteral("Name");
};
