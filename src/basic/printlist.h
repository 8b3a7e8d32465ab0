#pragma once
// Lines written the way a printed list writes its items: a number is a sign position (a blank,
// or "-"), its digits as numberText writes them, and one trailing blank; a text is written as
// it stands. A zone separator moves to the start of the next 14-character print zone.
// Also the fixed-width cells of the data log.
#include "numbers.h"
#include "value.h"

#include <QString>
#include <concepts>
#include <cstddef>
#include <ranges>

// One number as a printed-list item: 5 -> " 5 ", -5 -> "-5 ", 1.5 -> " 1.5 " (system separator).
QString printItem(double value);
QString printItem(float value);
QString printItem(qint64 value);

class PrintLine {
  public:
    static constexpr int zoneWidth = 14;

    PrintLine() = default;
    explicit PrintLine(const QString& start) : text_(start) {}

    PrintLine& addNumber(double value) { return addText(printItem(value)); }
    PrintLine& addNumber(float value) { return addText(printItem(value)); }
    template <std::integral T>
    requires(!std::same_as<T, bool>) PrintLine& addNumber(T value) {
        return addText(printItem(static_cast<qint64>(value)));
    }
    PrintLine& addText(const QString& text) {
        text_ += text;
        return *this;
    }
    // Numbers as number items, texts and truth values as text, an empty value as nothing.
    PrintLine& addValue(const Value& value);
    // Blanks up to the start of the next zone. Zones start at columns 0, 14, 28, ... (counted
    // from 0); the next zone is always ahead, so a line that already ends at a zone start gets
    // a whole zone of 14 blanks, and an empty line gets 14.
    PrintLine& nextZone();
    // A row of numbers one after another. A row of exactly 32 numbers has a zone gap after its
    // 24th number; rows of other lengths have none.
    template <std::ranges::sized_range Row> PrintLine& addRow(const Row& row) {
        const auto count = std::ranges::size(row);
        std::size_t i = 0;
        for (const auto& number : row) {
            addNumber(number);
            if (count == 32 && ++i == 24) nextZone();
        }
        return *this;
    }

    int column() const { return int(text_.size()); } // counted from 0
    const QString& text() const { return text_; }

  private:
    QString text_;
};

// A text left-aligned in a cell of exactly `width` characters: blank-padded, or cut after the
// width-th character.
QString fixedCell(const QString& text, int width);
