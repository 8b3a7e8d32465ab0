#include "host.h"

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

QWidget* LinkHost::hostWindow() {
    return dynamic_cast<QWidget*>(this);
}
