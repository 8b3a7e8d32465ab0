#pragma once
// The one-map editor under test: a maps window to receive its captions, a fake main window with
// a switchable live poll, and editors made and registered as a host makes them.
#include "data/globals.h"
#include "maps/frmBaseMap.h"
#include "maps/frmMaps_V4.h"
#include "maps/mapcoll.h"
#include "partial_reads.h"
#include "platform/clock.h"
#include "platform/prompts.h"
#include "platform/textboxgrid.h"
#include "support/fake_host.h"
#include "support/program_state.h"
#include "support/separators.h"

#include <QDateTime>
#include <QStringList>
#include <memory>
#include <vector>

// The main window as a transfer sees it: a live poll that can be switched.
struct OneMapHost : FakeHost {
    bool livePollActive() const override { return poll; }
    void setLivePollActive(bool active) override {
        poll = active;
        pollSwitches.push_back(active);
    }
    bool poll = true;
    std::vector<bool> pollSwitches;
};

class OneMapTest : public SeparatorTest {
  protected:
    OneMapTest() {
        setClock([] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)); });
        fMaps = new frmMaps_V4;
        markMapsLoadedWhole();
        QObject::connect(fMaps, &QWidget::windowTitleChanged, [this](const QString& t) { captions << t; });
    }
    ~OneMapTest() override {
        editors.clear();
        delete fMaps.data();
        mapColl.clear();
    }

    // A new editor with its identity, registered in mapColl under its name when register_.
    frmBaseMap& make(const QString& name, int16_t number = 0, int16_t bytes = 2, double scaling = 0.001,
                     bool register_ = false) {
        editors.push_back(std::make_unique<frmBaseMap>());
        frmBaseMap& e = *editors.back();
        e.setMapParameters(name, number, bytes, 32, 32, scaling);
        e.setReadWhole(true); // as a whole map file leaves it: only such a map is sent
        if (register_) mapColl.Add(&e, name);
        return e;
    }

    // Click on first, Shift on it, Shift+click on last: the range between them marked.
    static void markRange(frmBaseMap& e, int first, int last) {
        emit e.txtFuel->MouseDown(first, 1, 0, 0, 0);
        emit e.txtFuel->KeyDown(first, 16, 1);
        emit e.txtFuel->MouseDown(last, 1, 1, 0, 0);
    }
    // A key pressed and released on cell index with no modifier.
    static void press(frmBaseMap& e, int index, int code) {
        emit e.txtFuel->KeyDown(index, code, 0);
        emit e.txtFuel->KeyUp(index, code, 0);
    }

    ProgramStateGuard programState;
    OneMapHost host;
    // Messages are answered (a test that looks at them makes its own).
    ScriptedPrompts answeredPrompts;
    QStringList captions;
    std::vector<std::unique_ptr<frmBaseMap>> editors;
};
