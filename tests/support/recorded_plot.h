#pragma once
// Reading a trend plot back from the operations its picture box recorded.
#include "platform/picturebox.h"
#include "widgets/trendplot.h"

#include <QColor>
#include <QStringList>
#include <optional>
#include <vector>

using PlotOp = PictureBox::Operation;

// The recorded operations of one kind, of one colour when given, in drawing order.
inline std::vector<PlotOp> recordedOps(const PictureBox& box, PlotOp::Kind kind,
                                       std::optional<QColor> colour = std::nullopt) {
    std::vector<PlotOp> out;
    for (const PlotOp& op : box.operations())
        if (op.kind == kind && (!colour || op.colour == *colour)) out.push_back(op);
    return out;
}

inline std::vector<PlotOp> recordedLines(const PictureBox& box, const QColor& colour) {
    return recordedOps(box, PlotOp::Kind::Line, colour);
}

// The value grid: the grey lines across the plot.
inline std::vector<PlotOp> valueGridLines(const PictureBox& box) {
    std::vector<PlotOp> out;
    for (const PlotOp& op : recordedLines(box, trendGridColour()))
        if (op.from.y() == op.to.y()) out.push_back(op);
    return out;
}

// The time or row grid: the grey lines up the plot.
inline std::vector<PlotOp> upwardGridLines(const PictureBox& box) {
    std::vector<PlotOp> out;
    for (const PlotOp& op : recordedLines(box, trendGridColour()))
        if (op.from.x() == op.to.x()) out.push_back(op);
    return out;
}

// The printed texts, of one colour when given.
inline QStringList recordedTexts(const PictureBox& box, std::optional<QColor> colour = std::nullopt) {
    QStringList out;
    for (const PlotOp& op : recordedOps(box, PlotOp::Kind::Text, colour))
        out << op.text;
    return out;
}

// The first printed text that reads `text`; nullopt when none does.
inline std::optional<PlotOp> printed(const PictureBox& box, const QString& text) {
    for (const PlotOp& op : recordedOps(box, PlotOp::Kind::Text))
        if (op.text == text) return op;
    return std::nullopt;
}
