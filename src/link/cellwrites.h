#pragma once
// The watch on map cell writes: which values the ECU acknowledged, cell by cell.
//
// The ECU answers every reqMapCellWrite it gets with a msgWriteAck that carries no address, and
// it answers the requests it gets in the order they came. A silent ECU (switched off, or its line
// gone for a while) gets nothing: the writes sent meanwhile are never answered, and the writes
// sent once it answers again are. So an acknowledgement is not simply the oldest waiting write's:
// the writes are kept in runs, a new run starting with every live record taken in and with every
// transfer's batch of cells (CellWriteBatch). An acknowledgement belongs to the newest run that
// has writes waiting, and within it to the oldest of them: within a run nothing was lost unless
// the ECU fell silent in it, and a run that the silence swallowed is older than the records that
// show the ECU answering again, and than the writes sent after them. (An acknowledgement so late
// that a record and a newer write came before it is taken for the newer write's; once that one's
// comes too, both writes count as acknowledged all the same.)
//
// A write still waiting once the ECU has answered a live poll sent after it, and cellAckWaitMs
// have gone by, or once the port is closed, is overdue. The records carry no poll either: each
// poll sent in the cellAckWaitMs before the write may still be answered after it (an older one
// was answered or swallowed), so one record more than they are must come after it. A cell whose
// last write is overdue and carries a value other than the one the ECU is known to hold (last
// read from it or acknowledged) is one the ECU may not hold: unacknowledged() lists it until the
// cell is sent again and acknowledged (a write of it sent meanwhile keeps it listed), read back,
// or sent the value the ECU is known to hold.
#include <QObject>
#include <QtGlobal>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

// How long a cell write may wait for its acknowledgement before it counts as not acknowledged,
// the ECU answering meanwhile; a map's send waits as long for its cells'.
inline constexpr int cellAckWaitMs = 500;

class CellWriteBatch;

class CellWriteWatch : public QObject {
    Q_OBJECT
  public:
    static CellWriteWatch& get();

    // ---- What the link tells it ----------------------------------------------------------------
    // A reqMapCellWrite went to the port: data [map, bytes per cell, row, column, value (1 or 2
    // bytes, high first)].
    void cellWriteSent(const std::vector<uint8_t>& data, int length);
    // A msgWriteAck was taken in.
    void writeAcknowledged();
    // A live poll (reqLiveData) went to the port.
    void pollSent();
    // A live record was taken in: the ECU answers.
    void liveRecord();
    // The ECU sent cell index (0..1023) of map number with bytes per cell kind (1 or 2) in a
    // row block.
    void cellRead(int map, int kind, int index, int32_t value);
    // Marks the writes that are overdue now (see above); to be called regularly, from an event
    // pass that has taken in what the port held (not from inside a frame's handling).
    void check();

    // ---- What it tells ---------------------------------------------------------------------------
    // The cells of map number / bytes per cell kind whose last value sent the ECU did not
    // acknowledge and may not hold, by cell index in ascending order.
    std::vector<int> unacknowledged(int map, int kind) const;
    // Cells whose last value, sent outside a transfer's batch and other than the value the ECU is
    // known to hold, still waits for its acknowledgement and is not listed by unacknowledged()
    // yet: the values typed that the ECU has not answered (while it is silent, those typed since
    // it last answered).
    int typedUnanswered() const;

    // Start-up state (tests): nothing sent, nothing known.
    void reset();

  signals:
    // The cells unacknowledged() lists changed.
    void changed();

  private:
    friend class CellWriteBatch;
    CellWriteWatch() = default;

    struct Write {
        quint64 seq = 0;
        uint32_t cell = 0; // cellKey
        int32_t value = 0;
        quint64 run = 0;
        qint64 recordsAtSend = 0;
        // Records that must come after it before it is overdue.
        qint64 recordsNeeded = 1;
        qint64 sentAtMs = 0;
        quint64 batch = 0; // 0: no transfer's
    };
    struct CellState {
        // What the ECU is known to hold: the value last read from it or acknowledged, and the
        // write up to which that holds (a read answers after every write sent before it).
        bool known = false;
        int32_t knownValue = 0;
        quint64 knownSeq = 0;
        // The last write of the cell.
        bool sent = false;
        quint64 lastSeq = 0;
        int32_t lastValue = 0;
        bool lastAcknowledged = false;
        bool lastOverdue = false;
        bool lastBatch = false;
        bool changed() const { return !(known && knownValue == lastValue); }
        bool inDoubt() const { return sent && !lastAcknowledged && lastOverdue && changed(); }
    };
    static uint32_t cellKey(int map, int kind, int index) {
        return (uint32_t(map & 0xFF) << 24) | (uint32_t(kind & 0xFF) << 16) | uint32_t(index & 0xFFFF);
    }
    CellState& state(uint32_t key);
    void acknowledge(const Write& w);
    // Forgets the waiting writes of a cell: they can no longer be answered.
    void dropWaiting(uint32_t key);
    // Runs f and says changed() when a cell's doubt changed with it.
    template <class F> void noting(uint32_t key, F f);

    std::deque<Write> waiting_;
    std::map<uint32_t, CellState> cells_;
    std::vector<CellWriteBatch*> batches_;
    quint64 nextSeq_ = 1;
    quint64 run_ = 0;
    quint64 nextBatch_ = 1;
    quint64 sendingBatch_ = 0;
    qint64 records_ = 0;
    // When the polls of the last cellAckWaitMs went.
    std::deque<qint64> recentPolls_;
};

inline CellWriteWatch& cellWriteWatch() {
    return CellWriteWatch::get();
}

// The cells a transfer writes as one batch: a run of their own, so that writes a silence swallowed
// before it never take its acknowledgements, and a count of their own, so that writes others send
// meanwhile (a realtime edit) neither count toward it nor make it fail.
class CellWriteBatch {
  public:
    CellWriteBatch();
    ~CellWriteBatch();
    CellWriteBatch(const CellWriteBatch&) = delete;
    CellWriteBatch& operator=(const CellWriteBatch&) = delete;

    // sendComPacket of reqMapCellWrite with data, as the batch's own write (nothing when the port
    // is closed: no write of the batch then).
    void send(const std::vector<uint8_t>& data);
    // The batch's writes that went to the port, in order.
    int writes() const { return int(acknowledged_.size()); }
    // Whether its k-th write (from 0) was acknowledged.
    bool acknowledged(int k) const { return acknowledged_.at(size_t(k)); }
    // How many of its writes were acknowledged.
    int acknowledgedCount() const { return acknowledgedCount_; }

  private:
    friend class CellWriteWatch;
    quint64 id_ = 0;
    std::vector<bool> acknowledged_;
    std::vector<quint64> seqs_;
    int acknowledgedCount_ = 0;
};

// Start-up state of the watch (tests).
void resetCellWrites();
