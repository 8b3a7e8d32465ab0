/*
 * Stores a trace's samples in a ring of doubles, with a tag per slot telling how to read it back.
 * A push steps newest_ one slot back and overwrites the oldest sample there, so positions shift
 * without a copy. Reads and writes by position go through slot(), which does the range check.
 * Values that a double can't carry exactly go to others_, a side table.
 */
#include "trendtrace.h"

#include "basic/numbers.h"
#include "platform/errors.h"

#include <algorithm>
#include <cmath>

namespace {
// Whole numbers up to this size are exact as doubles and print the same either way.
constexpr double exactWhole = 9007199254740992.0; // 2^53
} // namespace

// Positions 0 and 1 live outside the ring, so lastPosition 400 gives 399 slots.
TrendTrace::TrendTrace(int lastPosition)
    : ring_(size_t(std::max(lastPosition - 1, 0))), held_(ring_.size(), Held::Empty) {}

trendArray newTrendArray(int lastTrace, int lastPosition) {
    return trendArray(size_t(lastTrace + 1), TrendTrace(lastPosition));
}

size_t TrendTrace::slot(int position) const {
    if (position < 2 || size_t(position) >= size()) throw subscriptOutOfRange();
    // With 399 slots and newest_ at 398, position 2 is slot 398 and position 3 wraps to slot 0.
    const size_t s = newest_ + size_t(position - 2);
    return s < ring_.size() ? s : s - ring_.size();
}

Value TrendTrace::at(int position) const {
    if (position == 0) return name_;
    if (position == 1) return unit_;
    const size_t s = slot(position);
    switch (held_[s]) {
    case Held::Empty:
        return Value();
    case Held::Double:
        return Value(ring_[s]);
    case Held::Whole:
        return Value(qint64(ring_[s]));
    case Held::Other:
        return others_[s];
    }
    return Value();
}

void TrendTrace::set(int position, const Value& value) {
    if (position == 0)
        name_ = value;
    else if (position == 1)
        unit_ = value;
    else
        hold(slot(position), value);
}

void TrendTrace::hold(size_t s, const Value& value) {
    // Clears the old side value first, so a slot that turns into a number doesn't keep a stale
    // text alive.
    if (held_[s] == Held::Other) others_[s] = Value();
    switch (value.kind()) {
    case Value::Kind::Empty:
        held_[s] = Held::Empty;
        return;
    case Value::Kind::Double:
        ring_[s] = value.toDouble();
        held_[s] = Held::Double;
        return;
    case Value::Kind::Whole:
        if (std::abs(double(value.whole())) <= exactWhole) {
            ring_[s] = double(value.whole());
            held_[s] = Held::Whole;
            return;
        }
        break;
    default:
        break;
    }
    // The side table gets its full size at once, so it can be indexed by slot like the ring.
    if (others_.empty()) others_.resize(ring_.size());
    others_[s] = value;
    held_[s] = Held::Other;
}

void TrendTrace::push(double value) {
    if (ring_.empty()) return;
    newest_ = newest_ == 0 ? ring_.size() - 1 : newest_ - 1;
    if (held_[newest_] == Held::Other) others_[newest_] = Value();
    ring_[newest_] = value;
    held_[newest_] = Held::Double;
}

void TrendTrace::push(const Value& value) {
    if (ring_.empty()) return;
    newest_ = newest_ == 0 ? ring_.size() - 1 : newest_ - 1;
    hold(newest_, value);
}

double TrendTrace::number(int position) const {
    if (position == 0 || position == 1) return at(position).toDouble();
    const size_t s = slot(position);
    switch (held_[s]) {
    case Held::Empty:
        return 0;
    case Held::Double:
    case Held::Whole:
        return ring_[s];
    case Held::Other:
        return others_[s].toDouble();
    }
    return 0;
}

QString TrendTrace::text(int position) const {
    return at(position).toText();
}
