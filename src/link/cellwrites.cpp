/*
 * Tracks each map cell write from sending to acknowledgement and works out which cells may differ
 * from what was sent. A sent write joins a queue and updates its cell's state; an acknowledgement
 * takes one write out of the queue and turns its value into the cell's known value. A block read
 * settles a cell directly, and check() marks writes that waited too long. Batches share the same
 * queue and sequence numbers but keep their own tally.
 */
#include "cellwrites.h"

#include "compacket.h"
#include "host.h"
#include "platform/clock.h"
#include "protocol.h"

#include <QScopeGuard>
#include <algorithm>

namespace {
// The most writes kept waiting for an acknowledgement: the oldest, long lost, go first.
constexpr size_t maxWaiting = 16384;
} // namespace

CellWriteWatch& CellWriteWatch::get() {
    static CellWriteWatch* watch = new CellWriteWatch;
    return *watch;
}

CellWriteWatch::CellState& CellWriteWatch::state(uint32_t key) {
    return cells_[key];
}

// Compares the doubt before and after f, so changed() is emitted only when the cell enters or
// leaves the list, not on every update. Listeners run inside this call.
template <class F> void CellWriteWatch::noting(uint32_t key, F f) {
    const bool before = state(key).inDoubt();
    f(state(key));
    if (state(key).inDoubt() != before) emit changed();
}

void CellWriteWatch::cellWriteSent(const std::vector<uint8_t>& data, int length) {
    if (length < 5 || data.size() < size_t(length)) return;
    const int map = data[0], kind = data[1], row = data[2], column = data[3];
    if (row > 31 || column > 31) return;
    // Two-byte values arrive high byte first: data[4] = 1 and data[5] = 44 give 1 * 256 + 44 =
    // 300.
    const int32_t value = kind == 2 && length >= 6 ? data[4] * 256 + data[5] : data[4];
    Write w;
    w.seq = nextSeq_++;
    w.cell = cellKey(map, kind, row * 32 + column);
    w.value = value;
    w.run = run_;
    w.recordsAtSend = records_;
    w.sentAtMs = monotonicMs();
    // Polls at 0, 200 and 400 ms and a write at 550 ms: the first is dropped as 550 ms old, two
    // remain, so three records must follow the write.
    while (!recentPolls_.empty() && w.sentAtMs - recentPolls_.front() >= cellAckWaitMs)
        recentPolls_.pop_front();
    w.recordsNeeded = qint64(recentPolls_.size()) + 1;
    w.batch = sendingBatch_;
    if (waiting_.size() >= maxWaiting) waiting_.pop_front();
    waiting_.push_back(w);
    if (w.batch != 0)
        for (CellWriteBatch* batch : batches_)
            if (batch->id_ == w.batch) {
                // seqs_ and acknowledged_ grow together, so one position serves both. Sequence
                // numbers are handed out in rising order, which the binary search in acknowledge()
                // relies on.
                batch->seqs_.push_back(w.seq);
                batch->acknowledged_.push_back(false);
            }
    noting(w.cell, [&](CellState& cell) {
        // A cell said stays said until a value of it is acknowledged: one sent again may be
        // swallowed as well.
        const bool said = cell.inDoubt();
        cell.sent = true;
        cell.lastSeq = w.seq;
        cell.lastValue = value;
        cell.lastAcknowledged = false;
        cell.lastOverdue = said;
        cell.lastBatch = w.batch != 0;
    });
}

void CellWriteWatch::writeAcknowledged() {
    if (waiting_.empty()) return;
    // The newest run with writes waiting, and in it the oldest.
    const quint64 run = waiting_.back().run;
    // Runs never decrease along the queue, so walking back from the end finds where the newest run
    // begins. With waiting runs 3, 3, 5, 5 the third write is taken.
    auto first = waiting_.end();
    while (first != waiting_.begin() && std::prev(first)->run == run)
        --first;
    // Copied because the erase below destroys the element, and acknowledge() erases from the queue
    // again.
    const Write w = *first;
    waiting_.erase(first);
    acknowledge(w);
}

void CellWriteWatch::acknowledge(const Write& w) {
    if (w.batch != 0)
        for (CellWriteBatch* batch : batches_) {
            if (batch->id_ != w.batch) continue;
            const auto at = std::lower_bound(batch->seqs_.begin(), batch->seqs_.end(), w.seq);
            if (at == batch->seqs_.end() || *at != w.seq) continue;
            const auto k = size_t(at - batch->seqs_.begin());
            if (!batch->acknowledged_[k]) ++batch->acknowledgedCount_;
            batch->acknowledged_[k] = true;
        }
    noting(w.cell, [&](CellState& cell) {
        if (w.seq > cell.knownSeq) {
            cell.known = true;
            cell.knownValue = w.value;
            cell.knownSeq = w.seq;
        }
        // An acknowledgement of an earlier write updates the known value but leaves the newest one
        // pending: after sending 5 then 6, the first answer makes 5 known while 6 still waits.
        if (cell.lastSeq == w.seq) cell.lastAcknowledged = true;
    });
    // The ECU answers in order: a write of the cell sent before this one that is still waiting
    // was never taken, and never will be answered.
    std::erase_if(waiting_, [&](const Write& o) { return o.cell == w.cell && o.seq < w.seq; });
}

void CellWriteWatch::dropWaiting(uint32_t key) {
    std::erase_if(waiting_, [&](const Write& o) { return o.cell == key; });
}

void CellWriteWatch::pollSent() {
    recentPolls_.push_back(monotonicMs());
    while (recentPolls_.size() > 1 && recentPolls_.back() - recentPolls_.front() >= cellAckWaitMs)
        recentPolls_.pop_front();
}

void CellWriteWatch::liveRecord() {
    ++records_;
    ++run_;
}

void CellWriteWatch::cellRead(int map, int kind, int index, int32_t value) {
    if (index < 0 || index > 1023) return;
    const uint32_t key = cellKey(map, kind, index);
    // The block answers a request sent after every write of the cell still waiting (a map's read
    // and its realtime writes do not overlap): those were answered before it, or lost.
    noting(key, [&](CellState& cell) {
        cell.known = true;
        cell.knownValue = value;
        // The newest number handed out so far, so the value read counts as later than every write
        // already sent.
        cell.knownSeq = nextSeq_ - 1;
        cell.sent = false;
    });
    dropWaiting(key);
}

void CellWriteWatch::check() {
    const qint64 now = monotonicMs();
    const bool portClosed = !hostPortOpen();
    // Keys are gathered first and marked afterwards, because noting() emits changed() and a
    // listener that sends a write would alter waiting_ during the loop.
    std::vector<uint32_t> overdue;
    for (const Write& w : waiting_) {
        const CellState& cell = state(w.cell);
        // Only the newest write of a cell can put it in doubt; older ones are superseded.
        if (!cell.sent || cell.lastSeq != w.seq || cell.lastOverdue) continue;
        if (now - w.sentAtMs < cellAckWaitMs) continue;
        // With 10 records at sending and 3 needed, the write stays pending until records_ reaches
        // 13. A closed port brings no more records, so there the elapsed time alone decides.
        if (!portClosed && records_ - w.recordsAtSend < w.recordsNeeded) continue;
        overdue.push_back(w.cell);
    }
    for (uint32_t key : overdue)
        noting(key, [](CellState& c) { c.lastOverdue = true; });
}

std::vector<int> CellWriteWatch::unacknowledged(int map, int kind) const {
    std::vector<int> out;
    // Map and kind fill the key's upper bits, so one map's cells lie side by side in cells_,
    // sorted by index. The low 16 bits give the index back.
    const auto from = cells_.lower_bound(cellKey(map, kind, 0));
    const auto to = cells_.upper_bound(cellKey(map, kind, 1023));
    for (auto it = from; it != to; ++it)
        if (it->second.inDoubt()) out.push_back(int(it->first & 0xFFFF));
    return out;
}

int CellWriteWatch::typedUnanswered() const {
    return int(std::count_if(cells_.begin(), cells_.end(), [](const auto& entry) {
        const CellState& cell = entry.second;
        return cell.sent && !cell.lastAcknowledged && !cell.lastBatch && cell.changed() && !cell.inDoubt();
    }));
}

void CellWriteWatch::reset() {
    const bool said =
        std::any_of(cells_.begin(), cells_.end(), [](const auto& e) { return e.second.inDoubt(); });
    waiting_.clear();
    cells_.clear();
    nextSeq_ = 1;
    run_ = 0;
    sendingBatch_ = 0;
    records_ = 0;
    recentPolls_.clear();
    if (said) emit changed();
}

CellWriteBatch::CellWriteBatch() {
    CellWriteWatch& watch = cellWriteWatch();
    id_ = watch.nextBatch_++;
    // A new run makes the batch's writes newer than anything already waiting, so they are matched
    // first.
    ++watch.run_;
    watch.batches_.push_back(this);
}

CellWriteBatch::~CellWriteBatch() {
    // The watch holds plain pointers to live batches and would otherwise follow a dangling one at
    // the next write or acknowledgement.
    std::erase(cellWriteWatch().batches_, this);
}

void CellWriteBatch::send(const std::vector<uint8_t>& data) {
    CellWriteWatch& watch = cellWriteWatch();
    watch.sendingBatch_ = id_;
    // Clears the mark even if sending throws, so later writes from elsewhere are not credited to
    // this batch.
    const auto sent = qScopeGuard([&watch] { watch.sendingBatch_ = 0; });
    sendComPacket(reqMapCellWrite, data);
}

void resetCellWrites() {
    cellWriteWatch().reset();
}
