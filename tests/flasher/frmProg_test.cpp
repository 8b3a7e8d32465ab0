// The flasher window as the main window opens it.
#include "flasher/frmProg.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace {

TEST(FlasherWindow, IsADialogNamedLikeItsClassWaitingForItsPort) {
    frmProg w;
    EXPECT_NE(qobject_cast<QDialog*>(&w), nullptr);
    EXPECT_EQ(w.objectName(), "frmProg");
    EXPECT_EQ(w.windowTitle(), "");
    EXPECT_EQ(w.iComPort, 0);
}

} // namespace
