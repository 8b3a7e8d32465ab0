#pragma once
// Test helpers that put the program's windows back between tests. Header-only: it names windows
// of every folder, so only test programs that link those folders include it.
#include "app/frmBigText.h"
#include "legacy/frmMaps_Large.h"
#include "legacy/frmMisc.h"
#include "maps/frm3Dmap.h"
#include "maps/frmMaps_V4.h"
#include "params/frmScalingCalc.h"
#include "params/frmVlk4parameters.h"
#include "tools/frmIGNDebug.h"
#include "tools/frmPowerCalc.h"
#include "tools/frmTrend_txt.h"

// The windows ECU messages write into.
inline void unloadMessageWindows() {
    frmIGNDebug::unload();
    frmTrend_txt::unload();
    frmVlk4parameters::unload();
    frmMisc::unload();
}

// Every window but the main one.
inline void unloadEveryWindow() {
    frm3Dmap::unload();
    frmPowerCalc::unload();
    frmScalingCalc::unload();
    unloadMessageWindows();
    delete fMaps.data();
    delete fMapsLarge.data();
    for (frmBigText* w : bigTextForms.values())
        delete w;
}
