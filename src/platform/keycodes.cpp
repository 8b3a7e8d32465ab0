/*
 * Tells whether a key press is the main keyboard's plus or minus key. An event passes from the
 * QKeyEvent overload to the one that fetches the user's layout, and from there to the one that
 * decides. That one asks keyLevels what the key types in each group, lets the active group judge
 * first and the others after it, and uses codeWithoutLayout only when no group types the
 * character. A layout is an immutable compiled keymap plus a group number. It comes from the
 * installed source or, with none installed, is read afresh from the X server.
 */
#include "platform/keycodes.h"

#include <QChar>
#include <QGuiApplication>
#include <QKeyEvent>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

// Owns one reference to each object. Either may still be null when a factory gives up halfway, so
// the early returns there need no cleanup of their own.
struct KeyboardLayout::Keymap {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    ~Keymap() {
        if (keymap) xkb_keymap_unref(keymap);
        if (context) xkb_context_unref(context);
    }
};

namespace {

// A context that reads the system's keyboard data and nothing from the environment.
xkb_context* newContext() {
    return xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
}

std::function<std::shared_ptr<const KeyboardLayout>()>& layoutSource() {
    static std::function<std::shared_ptr<const KeyboardLayout>()> source;
    return source;
}

// The keysym of the level of key in group, 0 when there is none.
quint32 levelSym(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t group, xkb_level_index_t level) {
    // The array belongs to the keymap and must not be freed. A level the key lacks gives a count
    // of 0, and of several keysyms on one level the first counts.
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, key, group, level, &syms);
    return count >= 1 && syms ? quint32(syms[0]) : 0;
}

// A key typed as a character the main keyboard's plus or minus key can type: printable, and no
// letter or digit.
bool mayBePlusMinus(int qtKey) {
    // The range is tested first, so QChar sees only Latin-1 values and Qt's special keys, numbered
    // far above 0xFF, drop out. "+" (0x2B) passes, "1" (0x31) does not.
    return qtKey > 0x20 && qtKey <= 0xFF && qtKey != 0x7F && !QChar(qtKey).isLetterOrNumber();
}

enum class Verdict { Plus, Minus, Neither };

// Plus is tested first, so a key with "+" on one level and "-" on the other is plus.
Verdict verdictOf(const KeyboardLayout::Levels& levels) {
    if (levels.plain == XKB_KEY_plus || levels.shifted == XKB_KEY_plus) return Verdict::Plus;
    if (levels.plain == XKB_KEY_minus || levels.shifted == XKB_KEY_minus) return Verdict::Minus;
    return Verdict::Neither;
}

int codeOf(Verdict verdict) {
    switch (verdict) {
    case Verdict::Plus:
        return mainPlusKeyCode;
    case Verdict::Minus:
        return mainMinusKeyCode;
    default:
        return 0;
    }
}

// No layout knows the key: the character typed and, for those that other keys type too, the
// key's place on the usual layouts.
int codeWithoutLayout(int qtKey, quint32 nativeScanCode) {
    switch (qtKey) {
    case Qt::Key_Plus:
        return mainPlusKeyCode;
    case Qt::Key_Minus:
        return mainMinusKeyCode;
    case Qt::Key_Equal: // the unshifted plus key of US layouts (0: a key of unknown place)
        // Scan code 21 or 0 gives 187, while 19 gives 0. The underscore and asterisk cases do not
        // accept 0: those characters need a known place.
        return nativeScanCode == 0 || nativeScanCode == scanCodeLeftOfBackspace ? mainPlusKeyCode : 0;
    case Qt::Key_Underscore: // Shift+minus
        return nativeScanCode == scanCodeRightOfZero || nativeScanCode == scanCodeLeftOfRightShift
                   ? mainMinusKeyCode
                   : 0;
    case Qt::Key_Asterisk: // Shift+plus on German, Spanish, Italian and Portuguese layouts
        return nativeScanCode == scanCodeLeftOfReturn ? mainPlusKeyCode : 0;
    default:
        return 0;
    }
}

} // namespace

KeyboardLayout::KeyboardLayout(std::unique_ptr<Keymap> keymap, unsigned activeGroup)
    : keymap_(std::move(keymap)), activeGroup_(activeGroup) {}
// Defined here because the unique_ptr can delete a Keymap only where that type is complete.
KeyboardLayout::~KeyboardLayout() = default;

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromNames(const char* layouts, const char* variants,
                                                                unsigned activeGroup) {
    auto keymap = std::make_unique<Keymap>();
    keymap->context = newContext();
    if (!keymap->context) return nullptr;
    // The evdev rules number keys as the scan code constants do, so 20 is the key right of 0. With
    // layouts "fi,de", activeGroup 1 means the German one.
    const xkb_rule_names names{"evdev", "pc105", layouts, variants, ""};
    keymap->keymap = xkb_keymap_new_from_names(keymap->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap->keymap) return nullptr;
    // The constructor is private, so make_shared could not call it.
    return std::shared_ptr<const KeyboardLayout>(new KeyboardLayout(std::move(keymap), activeGroup));
}

std::shared_ptr<const KeyboardLayout> KeyboardLayout::fromX11Server() {
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return nullptr;
    // Qt has set the extension up on its connection already; saying so again costs a reply.
    static const bool extension =
        xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                    XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr);
    // The static keeps the first answer for the rest of the run, a failure included.
    if (!extension) return nullptr;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) return nullptr;
    auto keymap = std::make_unique<Keymap>();
    keymap->context = newContext();
    if (!keymap->context) return nullptr;
    keymap->keymap =
        xkb_x11_keymap_new_from_device(keymap->context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap->keymap) return nullptr;
    xkb_state* state = xkb_x11_state_new_from_device(keymap->keymap, connection, device);
    if (!state) return nullptr;
    // The effective group combines the base, latched and locked ones. It is a snapshot: a later
    // switch shows only in a newly read layout.
    const xkb_layout_index_t group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
    xkb_state_unref(state);
    return std::shared_ptr<const KeyboardLayout>(new KeyboardLayout(std::move(keymap), group));
#else
    return nullptr;
#endif
}

std::vector<KeyboardLayout::Levels> KeyboardLayout::keyLevels(quint32 scanCode) const {
    std::vector<Levels> out;
    xkb_keymap* keymap = keymap_->keymap;
    const xkb_keycode_t key = scanCode;
    // An unknown key gives an empty list, which callers must tell apart from a group whose levels
    // are 0.
    if (key < xkb_keymap_min_keycode(keymap) || key > xkb_keymap_max_keycode(keymap)) return out;
    const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap, key);
    for (xkb_layout_index_t group = 0; group < groups; ++group)
        out.push_back({levelSym(keymap, key, group, 0), levelSym(keymap, key, group, 1)});
    return out;
}

std::shared_ptr<const KeyboardLayout> userKeyboardLayout() {
    // An installed source has the last word: when it returns null, the X server is not asked.
    if (layoutSource()) return layoutSource()();
    return KeyboardLayout::fromX11Server();
}

void setKeyboardLayoutSource(std::function<std::shared_ptr<const KeyboardLayout>()> source) {
    layoutSource() = std::move(source);
}

int mainPlusMinusCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode, quint32 keysym,
                      const KeyboardLayout* layout) {
    if (modifiers.testFlag(Qt::KeypadModifier) || !mayBePlusMinus(qtKey)) return 0;
    if (layout && nativeScanCode != 0) {
        // Printable Latin-1 characters have the keysym of their code, as they have the Qt key.
        const quint32 typed = keysym != 0 ? keysym : quint32(qtKey);
        const auto types = [typed](const KeyboardLayout::Levels& levels) {
            return levels.plain == typed || levels.shifted == typed;
        };
        const std::vector<KeyboardLayout::Levels> groups = layout->keyLevels(nativeScanCode);
        if (!groups.empty()) {
            // The emptiness test above keeps the modulo from dividing by zero. A key with one
            // group and activeGroup 1 uses group 1 % 1 = 0.
            const KeyboardLayout::Levels& active = groups[layout->activeGroup() % groups.size()];
            // On "fi,de", "?" from key 20 matches the shifted level in both groups. Finnish also
            // has "+" there and returns 187; German has sharp s and returns 0, with no further
            // guessing.
            if (types(active)) return codeOf(verdictOf(active));
        }
        bool matched = false;
        Verdict verdict = Verdict::Neither;
        for (const KeyboardLayout::Levels& levels : groups) {
            if (!types(levels)) continue; // another group typed it
            const Verdict v = verdictOf(levels);
            // On "fi,de,us" with the US group active, "?" from key 20 is not typed by that group.
            // Finnish then says plus and German neither, so the result is 0.
            if (matched && v != verdict) return 0; // the groups disagree on the key
            matched = true;
            verdict = v;
        }
        // A match that is neither plus nor minus ends here with 0. Falling through would let the
        // guess by place overrule the layout.
        if (matched) return codeOf(verdict);
    }
    return codeWithoutLayout(qtKey, nativeScanCode);
}

int mainPlusMinusCode(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode, quint32 keysym) {
    // Tested here as well as in the overload called below, so that ordinary keys do not cost a
    // keymap read from the X server.
    if (modifiers.testFlag(Qt::KeypadModifier) || !mayBePlusMinus(qtKey)) return 0;
    // This shared_ptr keeps the layout alive while the call below uses the raw pointer.
    const std::shared_ptr<const KeyboardLayout> layout = nativeScanCode != 0 ? userKeyboardLayout() : nullptr;
    return mainPlusMinusCode(qtKey, modifiers, nativeScanCode, keysym, layout.get());
}

int mainPlusMinusCode(const QKeyEvent& event) {
    return mainPlusMinusCode(event.key(), event.modifiers(), event.nativeScanCode(),
                             event.nativeVirtualKey());
}
