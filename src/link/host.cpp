#include "host.h"

namespace {
LinkHost*& current() {
    static LinkHost* h = nullptr;
    return h;
}
} // namespace

void setLinkHost(LinkHost* host) { current() = host; }
LinkHost* linkHost() { return current(); }
