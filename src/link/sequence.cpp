#include "sequence.h"

#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {
struct Starter {
    QPointer<QWidget> control;
    bool enabledBefore = true;
};

struct SequenceState {
    bool running = false;
    std::vector<Starter> starters;
};

SequenceState& state() {
    static SequenceState s;
    return s;
}

void prune() {
    std::erase_if(state().starters, [](const Starter& s) { return !s.control; });
}
} // namespace

SequenceRun::SequenceRun() {
    SequenceState& s = state();
    if (s.running) return;
    s.running = true;
    held_ = true;
    prune();
    for (Starter& starter : s.starters) {
        starter.enabledBefore = starter.control->isEnabled();
        starter.control->setEnabled(false);
    }
}

SequenceRun::~SequenceRun() {
    if (!held_) return;
    SequenceState& s = state();
    s.running = false;
    prune();
    for (Starter& starter : s.starters)
        starter.control->setEnabled(starter.enabledBefore);
}

bool SequenceRun::running() {
    return state().running;
}

void registerSequenceStarter(QWidget* control) {
    if (!control) return;
    unregisterSequenceStarter(control);
    SequenceState& s = state();
    s.starters.push_back({control, control->isEnabled()});
    if (s.running) control->setEnabled(false);
}

void unregisterSequenceStarter(QWidget* control) {
    prune();
    std::erase_if(state().starters, [control](const Starter& s) { return s.control == control; });
}

void resetSequences() {
    state() = {};
}
