// The parameter window: its eleven pages, each a binding window, and the outputs page's PID labels.
#include "data/globals.h"
#include "link/binding.h"
#include "params/frmVlk4IgnPar.h"
#include "params/frmVlk4OutputPar.h"
#include "params/frmVlk4parameters.h"
#include "support/errors.h"
#include "support/window_test.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Creates the parameter window, checks its eleven pages and takes it down again, all in one test
// because each stage builds on the one before. The pages are held in tab order, and the same order
// has to appear in the list of binding windows, through which controls are found by page name.
// Closing keeps the window and its pages, while unloading removes both.
class ParameterWindow : public WindowTest<frmVlk4parameters> {};

TEST_F(ParameterWindow, ParameterWindowCreatesItsElevenPagesInTabOrder) {
    // loaded() just reports and does not create the window; load() does that.
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr);
    frmVlk4parameters& w = frmVlk4parameters::load();
    EXPECT_EQ(w.windowTitle(), " Velkora4 parameters");
    const QStringList names{"frmVlk4GenPar",        "frmVlk4IgnPar",    "frmVlk4Ign2",   "frmVlk4InjPar",
                            "frmVlk4MeasParNew",    "frmVlk4OutputPar", "frmVlk4Inputs", "frmVlk4ALSpar",
                            "frmVlk4_xMapSettings", "frmVlk4IdlePar",   "frmGUIParams"};
    ASSERT_EQ(w.parColl.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(w.parColl[size_t(i)]->objectName(), names[i]);
        EXPECT_EQ(w.parColl[size_t(i)]->parentWidget(), &w);
    }
    EXPECT_EQ(bindingWindows(), w.parColl) << "each page is a binding window, in tab order";
    // The named accessor must lead to the same object as the list, here the sixth page.
    EXPECT_EQ(w.fOutputPar(), w.parColl[5]);
    EXPECT_FALSE(w.parColl[0]->isHidden()) << "the first tab's page is shown";
    for (int i = 1; i < 11; ++i)
        EXPECT_TRUE(w.parColl[size_t(i)]->isHidden()) << i;

    const QStringList captions{"P", "I", "D", "v", "uc=", "outval"};
    ASSERT_EQ(w.fOutputPar()->Labelpidval.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        QLabel* l = w.fOutputPar()->Labelpidval[size_t(i)];
        EXPECT_EQ(l->text(), captions[i]);
        EXPECT_EQ(controlDescriptor(l), "frmVlk4OutputPar;Label;Labelpidval;" + QString::number(i));
    }
    // There are six labels, so 6 is the first index past the end, and it has to raise error 9
    // instead of being ignored.
    EXPECT_EQ(errorNumberOf([&] { w.fOutputPar()->setPidLabel(6, "x"); }), 9);

    // A control on a page is filed and found under the page's name.
    QLineEdit* box = w.fIgnPar()->txtValue.at(2);
    // Passing an offset files the value in eeImage under the control's descriptor, which the
    // restore below then uses to find the box again.
    setControlValue(box, Value(15), 7508);
    EXPECT_EQ(eeImage[7508].descriptor, "frmVlk4IgnPar;TextBox;txtValue;2");
    restoreControlValue("frmVlk4IgnPar;TextBox;txtValue;2", Value(20));
    EXPECT_EQ(box->text(), "2") << "20 tenths of a degree";

    // The user's close only hides it; unloading it from code takes the pages along.
    w.show();
    w.close();
    EXPECT_EQ(frmVlk4parameters::loaded(), &w);
    EXPECT_TRUE(w.isHidden());
    // From here on the checks go through loaded() and bindingWindows() and no longer through the
    // reference w.
    frmVlk4parameters::unload();
    EXPECT_EQ(frmVlk4parameters::loaded(), nullptr);
    EXPECT_TRUE(bindingWindows().empty());
}

} // namespace
