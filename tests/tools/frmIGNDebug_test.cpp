// The ignition debug window: its sixteen debug labels.
#include "support/errors.h"
#include "support/window_test.h"
#include "tools/frmIGNDebug.h"

#include <QGroupBox>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Loads the debug window, checks its sixteen labels, then writes one by index and expects an index
// outside 0 to 15 to raise error 9.
class IgnitionDebugWindow : public WindowTest<frmIGNDebug> {};

TEST_F(IgnitionDebugWindow, IgnitionDebugWindowHasSixteenDebugLabels) {
    frmIGNDebug& w = frmIGNDebug::load();
    // A second load hands back the same window, so `w` stays valid.
    EXPECT_EQ(&frmIGNDebug::load(), &w);
    EXPECT_EQ(w.windowTitle(), "Ignition Debug");
    EXPECT_EQ(w.Frame3->title(), "debug data");
    ASSERT_EQ(w.Label4.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        QLabel* l = w.Label4[size_t(i)];
        EXPECT_EQ(l->text(), "-");
        EXPECT_EQ(l->objectName(), "Label4");
        EXPECT_EQ(l->property("index").toInt(), i);
        EXPECT_EQ(l->parentWidget(), w.Frame3);
    }
    w.setDebugLabel(15, "99");
    EXPECT_EQ(w.Label4[15]->text(), "99");
    // 16 and -1 lie just outside either end of the range.
    EXPECT_EQ(errorNumberOf([&] { w.setDebugLabel(16, "1"); }), 9);
    EXPECT_EQ(errorNumberOf([&] { w.setDebugLabel(-1, "1"); }), 9);
    frmIGNDebug::unload();
    EXPECT_EQ(frmIGNDebug::loaded(), nullptr);
}

} // namespace
