#pragma once
// One trace of a trend table: its name, its unit text and its samples, newest first.
//
// Positions are those of the table the plots read: 0 the name (an empty name hides the trace),
// 1 the unit text, 2 onward the samples with the newest at 2. A sample is a number, or a value
// of another kind that reads as one (a numeric text); a position never written is empty and
// counts as 0. Numbers are kept as plain doubles in a ring, so adding a sample moves nothing:
// the live display adds ten per record.
#include "basic/value.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TrendTrace {
  public:
    // Positions 0..lastPosition, every one empty.
    explicit TrendTrace(int lastPosition = 400);

    // Number of positions, name and unit included.
    size_t size() const { return ring_.size() + 2; }

    // The entry at a position as a value; a position outside the trace raises error 9.
    Value at(int position) const;
    void set(int position, const Value& value);

    // The newest sample becomes value; every other sample moves one position older and the
    // oldest drops out.
    void push(double value);
    void push(const Value& value);

    // The name's text (position 0); an empty one hides the trace.
    QString nameText() const { return name_.toText(); }
    // Sample at position as a number: empty counts as 0, a text is read as a number (a text
    // that is none raises a type mismatch). A position outside the trace raises error 9.
    double number(int position) const;
    // Entry at a position as the system writes it ("" when empty).
    QString text(int position) const;

    // Element access in the table's own terms, for code that reads and writes entries one by
    // one: trace[p] = Value(...), trace[p].toText().
    class Entry {
      public:
        Entry(TrendTrace& trace, int position) : trace_(trace), position_(position) {}
        Entry& operator=(const Value& value) {
            trace_.set(position_, value);
            return *this;
        }
        Entry& operator=(const Entry& other) { return *this = other.value(); }
        Value value() const { return trace_.at(position_); }
        operator Value() const { return value(); }
        Value::Kind kind() const { return value().kind(); }
        bool isEmpty() const { return value().isEmpty(); }
        double toDouble() const { return trace_.number(position_); }
        QString toText() const { return trace_.text(position_); }
        friend bool operator==(const Entry& a, const Value& b) { return a.value() == b; }

      private:
        TrendTrace& trace_;
        int position_;
    };
    Entry operator[](size_t position) { return Entry(*this, int(position)); }
    Value operator[](size_t position) const { return at(int(position)); }

  private:
    // How a sample slot holds its value.
    enum class Held : uint8_t { Empty, Double, Whole, Other };
    // The ring slot of a sample position (2..).
    size_t slot(int position) const;
    void hold(size_t slot, const Value& value);

    Value name_, unit_;
    std::vector<double> ring_;  // sample numbers; the slot of position 2 is newest_
    std::vector<Held> held_;    // per slot
    std::vector<Value> others_; // per slot, made on first use: values that are no plain number
    size_t newest_ = 0;
};

// A trend table: traces 0..5, of which 0 to 4 are drawn.
using trendArray = std::vector<TrendTrace>;
// A table of traces 0..lastTrace with positions 0..lastPosition, every entry empty.
trendArray newTrendArray(int lastTrace, int lastPosition);
