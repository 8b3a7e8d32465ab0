/*
 * Keeps the pointer to the one registered LinkHost and forwards port and caption requests to it,
 * doing nothing or returning null or false while none is registered. PollPause remembers the host
 * it was made with, and resetHostHooks returns the hooks and the link's shared state to their
 * start.
 */
#include "host.h"

#include "binding.h"
#include "cellwrites.h"
#include "data/datalog.h"
#include "data/legacyhook.h"
#include "dispatcher.h"
#include "messagewindows.h"
#include "notices.h"
#include "platform/serialport.h"
#include "sequence.h"

#include <QPointer>
#include <QWidget>

namespace {
LinkHost*& current() {
    static LinkHost* h = nullptr;
    return h;
}
} // namespace

void setLinkHost(LinkHost* host) {
    current() = host;
}
LinkHost* linkHost() {
    return current();
}

SerialPort* hostPort() {
    return current() ? current()->comPort() : nullptr;
}

bool hostPortOpen() {
    SerialPort* port = hostPort();
    return port && port->portOpen();
}

void setHostCaption(const QString& text) {
    if (current()) current()->setStatusCaption(text);
}

QWidget* LinkHost::hostWindow() {
    // Gives nullptr for a host that is not also a widget.
    return dynamic_cast<QWidget*>(this);
}

bool LinkHost::connected() const {
    SerialPort* port = const_cast<LinkHost*>(this)->comPort();
    return port && port->portOpen();
}

PollPause::PollPause(LinkHost* host) : host_(host) {
    if (!host_) return;
    // Pauses can nest: an inner one finds the poll already off and leaves it off, so only the
    // outer one restarts it.
    wasActive_ = host_->livePollActive();
    if (wasActive_) host_->setLivePollActive(false);
}

PollPause::~PollPause() {
    // The host may have been torn down by what ran inside the pause (the program closing).
    if (host_ && wasActive_ && linkHost() == host_) host_->setLivePollActive(true);
}

void resetHostHooks() {
    setLinkHost(nullptr);
    messageWindows() = {};
    mapBlockTargets().clear();
    setLegacyEEUpdateHook({});
    setDataLogNameSource({});
    setDataLogFailureHook({});
    setPacketTap({});
    resetBinding();
    resetSequences();
    resetNotices();
    resetCellWrites();
}
