#pragma once
// The main keyboard's plus and minus keys as the editors know them: key codes 187 and 189, taken
// by the key whatever Shift does to its character. Qt names the character a key makes, so
// Shift+minus arrives as an underscore, and Shift+plus as a question mark on Nordic layouts or
// an asterisk on German ones, while the same characters come from other keys elsewhere (a US
// Shift+slash, a German Shift+sharp s). A key is therefore the plus (minus) key only where the
// user's keyboard layout types "+" ("-") with it, with or without Shift; the layout is asked
// for the symbols of the key by its native scan code.
#include <Qt>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;

inline constexpr int mainPlusKeyCode = 187;
inline constexpr int mainMinusKeyCode = 189;

// Native scan codes of the keys (X11 and Wayland key codes, the evdev code + 8): the key right
// of 0 (minus on US layouts, plus on Nordic ones, sharp s on German ones), the key right of it
// (equals and plus on US layouts), the key left of Return on the row below (plus on German
// layouts) and the key left of the right Shift (minus on Nordic and German layouts).
inline constexpr quint32 scanCodeRightOfZero = 20;
inline constexpr quint32 scanCodeLeftOfBackspace = 21;
inline constexpr quint32 scanCodeLeftOfReturn = 35;
inline constexpr quint32 scanCodeLeftOfRightShift = 61;

// A keyboard layout as xkbcommon compiles it: which symbols each key types.
class KeyboardLayout {
  public:
    // The layout named (for example "us", "fi", "de,us"), compiled from the system's keyboard
    // data, with its group activeGroup (0: the first named) the one the user types in; null
    // when it cannot be compiled (unknown name, no data installed).
    static std::shared_ptr<const KeyboardLayout> fromNames(const char* layouts, const char* variants = "",
                                                           unsigned activeGroup = 0);
    // The X server's keyboard, with the group the user types in now, when the program runs on
    // X11; null elsewhere or when it cannot be read.
    static std::shared_ptr<const KeyboardLayout> fromX11Server();

    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // The keysyms key (a native scan code) types without and with Shift, in each of the
    // layout's groups; 0 where it types none.
    struct Levels {
        quint32 plain = 0;
        quint32 shifted = 0;
    };
    std::vector<Levels> keyLevels(quint32 scanCode) const;
    // The group the user types in (a key with fewer groups wraps it round).
    unsigned activeGroup() const { return activeGroup_; }

  private:
    struct Keymap;
    KeyboardLayout(std::unique_ptr<Keymap> keymap, unsigned activeGroup);
    std::unique_ptr<Keymap> keymap_;
    unsigned activeGroup_ = 0;
};

// The layout the user types with, asked at each key that may be plus or minus (so a layout
// switched meanwhile counts): the X server's keyboard on X11, none elsewhere (Wayland, the
// offscreen platform). Tests put a source of their own in its place; an empty one restores it.
std::shared_ptr<const KeyboardLayout> userKeyboardLayout();
void setKeyboardLayoutSource(std::function<std::shared_ptr<const KeyboardLayout>()> source);

// 187 for the main keyboard's plus key, 189 for its minus key, with or without Shift; 0 for any
// other key, the numeric keypad's plus and minus included. qtKey is the Qt key of the character
// typed, keysym the native virtual key (0 when not known).
//
// With a layout whose key at nativeScanCode types the character (keysym) without or with Shift:
// the key is plus where it types "+" at either level, minus where it types "-", unless what it
// typed now is a letter or digit (the Swiss Shift+1 is "+", but 1 is 1). The active group
// decides (on "fi,de" the key right of 0 is plus in the Finnish group, the sharp s key in the
// German one); where it does not type the character (the group changed since the key was
// typed), the groups that type it decide, and where they disagree the key is neither.
//
// Without one, or when the layout has no such key (it is not the one that typed it): "+" and
// "-" are plus and minus; "=" is plus unless it comes from a known key other than the US plus
// key (a German Shift+0); "_" is minus from the key right of 0 or left of the right Shift, "*"
// plus from the key left of Return (the Shift+plus of German, Spanish, Italian and Portuguese
// layouts); "?" is never plus, since the key right of 0 types it with Shift on the German,
// Spanish, Italian, Swiss and Portuguese layouts as well as the Nordic ones.
int mainPlusMinusCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode, quint32 keysym,
                      const KeyboardLayout* layout);
// The same with the user's layout (asked only for a key that may be plus or minus).
int mainPlusMinusCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode, quint32 keysym = 0);
int mainPlusMinusCode(const QKeyEvent& event);
