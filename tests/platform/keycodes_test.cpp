// Which key is the main keyboard's plus and minus key: the one the user's layout types "+" or
// "-" with, Shift or not, on US, Nordic, German and Swiss layouts compiled from the system's
// keyboard data (two-group layouts with each group active), and what is taken when no layout is known (the
// offscreen platform, Wayland).
#include "platform/keycodes.h"

#include <QKeyEvent>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int plus = mainPlusKeyCode, minus = mainMinusKeyCode;
constexpr Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier;

struct KeyCase {
    const char* name;
    const char* layout;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode; // the X key code
    quint32 keysym;
    int withLayout;     // what the key is on its layout
    int withoutLayout;  // what it is taken as when no layout is known
    unsigned group = 0; // the layout's group the user types in
};

// The X key codes: 10 the key of 1, 17 of 8, 19 of 0, 20 right of 0, 21 right of that, 35 left
// of Return, 51 the key between it and Return on ISO keyboards, 61 left of the right Shift, 86
// the keypad's plus.
const KeyCase keyCases[] = {
    {"US equals, the plus key unshifted", "us", Qt::Key_Equal, none, 21, 0x3d, plus, plus},
    {"US Shift+plus", "us", Qt::Key_Plus, shift, 21, 0x2b, plus, plus},
    {"US minus", "us", Qt::Key_Minus, none, 20, 0x2d, minus, minus},
    {"US Shift+minus", "us", Qt::Key_Underscore, shift, 20, 0x5f, minus, minus},
    {"US Shift+slash", "us", Qt::Key_Question, shift, 61, 0x3f, 0, 0},
    {"US Shift+8", "us", Qt::Key_Asterisk, shift, 17, 0x2a, 0, 0},
    {"US bracket left of Return", "us", Qt::Key_BracketRight, none, 35, 0x5d, 0, 0},
    {"US keypad plus", "us", Qt::Key_Plus, Qt::KeypadModifier, 86, 0xffab, 0, 0},
    {"Finnish plus", "fi", Qt::Key_Plus, none, 20, 0x2b, plus, plus},
    {"Finnish Shift+plus", "fi", Qt::Key_Question, shift, 20, 0x3f, plus, 0},
    {"Finnish minus", "fi", Qt::Key_Minus, none, 61, 0x2d, minus, minus},
    {"Finnish Shift+minus", "fi", Qt::Key_Underscore, shift, 61, 0x5f, minus, minus},
    {"Finnish Shift+0", "fi", Qt::Key_Equal, shift, 19, 0x3d, 0, 0},
    {"Finnish Shift+apostrophe", "fi", Qt::Key_Asterisk, shift, 51, 0x2a, 0, 0},
    {"Swedish Shift+plus", "se", Qt::Key_Question, shift, 20, 0x3f, plus, 0},
    {"Swedish Shift+minus", "se", Qt::Key_Underscore, shift, 61, 0x5f, minus, minus},
    {"German plus", "de", Qt::Key_Plus, none, 35, 0x2b, plus, plus},
    {"German Shift+plus", "de", Qt::Key_Asterisk, shift, 35, 0x2a, plus, plus},
    {"German Shift+sharp s", "de", Qt::Key_Question, shift, 20, 0x3f, 0, 0},
    {"German minus", "de", Qt::Key_Minus, none, 61, 0x2d, minus, minus},
    {"German Shift+minus", "de", Qt::Key_Underscore, shift, 61, 0x5f, minus, minus},
    {"German Shift+0", "de", Qt::Key_Equal, shift, 19, 0x3d, 0, 0},
    {"German keypad plus", "de", Qt::Key_Plus, Qt::KeypadModifier, 86, 0xffab, 0, 0},
    {"Swiss Shift+1", "ch", Qt::Key_Plus, shift, 10, 0x2b, plus, plus},
    {"Swiss 1", "ch", Qt::Key_1, none, 10, 0x31, 0, 0},
    // Two layouts: a key is what the active group makes it; where that group does not type the
    // character (switched since), plus where the group that typed it says so, and neither where
    // the groups that type the character disagree on the key.
    {"US and Finnish, Shift+plus", "us,fi", Qt::Key_Question, shift, 20, 0x3f, plus, 0},
    {"German and Finnish, Shift+the key right of 0", "de,fi", Qt::Key_Question, shift, 20, 0x3f, 0, 0},
    {"German and Finnish, Finnish active, Shift+plus", "de,fi", Qt::Key_Question, shift, 20, 0x3f, plus, 0,
     1},
    {"Finnish and German, Finnish active, plus", "fi,de", Qt::Key_Plus, none, 20, 0x2b, plus, plus, 0},
    {"Finnish and German, Finnish active, Shift+plus", "fi,de", Qt::Key_Question, shift, 20, 0x3f, plus, 0,
     0},
    {"Finnish and German, Finnish active, Shift+minus", "fi,de", Qt::Key_Underscore, shift, 61, 0x5f, minus,
     minus, 0},
    {"Finnish and German, German active, plus", "fi,de", Qt::Key_Plus, none, 35, 0x2b, plus, plus, 1},
    {"Finnish and German, German active, Shift+plus", "fi,de", Qt::Key_Asterisk, shift, 35, 0x2a, plus, plus,
     1},
    {"Finnish and German, German active, Shift+sharp s", "fi,de", Qt::Key_Question, shift, 20, 0x3f, 0, 0, 1},
    {"Finnish and German, German active, Shift+minus", "fi,de", Qt::Key_Underscore, shift, 61, 0x5f, minus,
     minus, 1},
    {"Swedish and German, Swedish active, plus", "se,de", Qt::Key_Plus, none, 20, 0x2b, plus, plus, 0},
    {"Swedish and German, Swedish active, Shift+plus", "se,de", Qt::Key_Question, shift, 20, 0x3f, plus, 0,
     0},
    {"Swedish and German, Swedish active, Shift+minus", "se,de", Qt::Key_Underscore, shift, 61, 0x5f, minus,
     minus, 0},
    {"Swedish and German, German active, plus", "se,de", Qt::Key_Plus, none, 35, 0x2b, plus, plus, 1},
    {"Swedish and German, German active, Shift+plus", "se,de", Qt::Key_Asterisk, shift, 35, 0x2a, plus, plus,
     1},
    {"Swedish and German, German active, Shift+sharp s", "se,de", Qt::Key_Question, shift, 20, 0x3f, 0, 0, 1},
    {"Swedish and German, German active, Shift+minus", "se,de", Qt::Key_Underscore, shift, 61, 0x5f, minus,
     minus, 1},
};

class KeyboardLayouts : public ::testing::Test {
  protected:
    const KeyboardLayout* layout(const std::string& names, unsigned group = 0) {
        auto& slot = layouts_[{names, group}];
        if (!slot) slot = KeyboardLayout::fromNames(names.c_str(), "", group);
        return slot.get();
    }
    void TearDown() override { setKeyboardLayoutSource({}); }

  private:
    std::map<std::pair<std::string, unsigned>, std::shared_ptr<const KeyboardLayout>> layouts_;
};

TEST_F(KeyboardLayouts, AKeyIsPlusOrMinusWhereItsLayoutTypesPlusOrMinusWithIt) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.name);
        const KeyboardLayout* keys = layout(c.layout, c.group);
        ASSERT_NE(keys, nullptr) << "the keyboard data (xkb-data) is installed";
        EXPECT_EQ(keys->activeGroup(), c.group);
        EXPECT_EQ(mainPlusMinusCode(c.qtKey, c.modifiers, c.scanCode, c.keysym, keys), c.withLayout);
        // Without the keysym the Qt key stands for the character typed.
        EXPECT_EQ(mainPlusMinusCode(c.qtKey, c.modifiers, c.scanCode, 0, keys), c.withLayout);
        EXPECT_EQ(mainPlusMinusCode(c.qtKey, c.modifiers, c.scanCode, c.keysym, nullptr), c.withoutLayout);
    }
}

TEST_F(KeyboardLayouts, AKeyEventIsTakenOnTheUsersLayout) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<const KeyboardLayout> keys = KeyboardLayout::fromNames(c.layout, "", c.group);
        ASSERT_NE(keys, nullptr);
        setKeyboardLayoutSource([keys] { return keys; });
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, c.keysym,
                              c.modifiers.testFlag(Qt::ShiftModifier) ? 1 : 0);
        EXPECT_EQ(mainPlusMinusCode(event), c.withLayout);
        setKeyboardLayoutSource([] { return std::shared_ptr<const KeyboardLayout>(); });
        EXPECT_EQ(mainPlusMinusCode(event), c.withoutLayout);
    }
}

TEST_F(KeyboardLayouts, KeysOfAnotherLayoutOrOfNoKnownPlaceGoByTheirCharacter) {
    const KeyboardLayout* german = layout("de");
    ASSERT_NE(german, nullptr);
    // A US key event on a German layout: the German key right of "0" types no "=", so the layout
    // did not type it and the key's place decides.
    EXPECT_EQ(mainPlusMinusCode(Qt::Key_Equal, none, 21, 0x3d, german), plus);
    // Synthetic keys carry no place: their character decides.
    for (const KeyboardLayout* keys : {german, static_cast<const KeyboardLayout*>(nullptr)}) {
        EXPECT_EQ(mainPlusMinusCode(Qt::Key_Plus, none, 0, 0, keys), plus);
        EXPECT_EQ(mainPlusMinusCode(Qt::Key_Equal, none, 0, 0, keys), plus);
        EXPECT_EQ(mainPlusMinusCode(Qt::Key_Minus, shift, 0, 0, keys), minus);
        EXPECT_EQ(mainPlusMinusCode(Qt::Key_Question, shift, 0, 0, keys), 0);
        EXPECT_EQ(mainPlusMinusCode(Qt::Key_A, none, 0, 0, keys), 0);
        EXPECT_EQ(mainPlusMinusCode(Qt::Key_Left, none, 0, 0, keys), 0);
    }
    // A layout that is no layout is not compiled.
    EXPECT_EQ(KeyboardLayout::fromNames("no-such-layout"), nullptr);
}

} // namespace
