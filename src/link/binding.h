#pragma once
// Binds controls to EEPROM parameters: shows an answered value in the control that asked for
// it, files it in the program's EEPROM image with the control's descriptor, and puts a value
// saved in a map file back into the control a descriptor names.
//
// A control is a plain Qt widget:
//   kind        QLineEdit "TextBox", QComboBox "ComboBox", QLabel "Label", QCheckBox "CheckBox"
//   window      objectName of its binding window (below)
//   name        its objectName (the name of its control array)
//   index       dynamic property "index" (int); absent = not part of a control array
//   scale tag   dynamic property "tag" (text, "." or "," as decimal point); empty = unscaled
// A control's descriptor is "window;kind;name;index", with "null" as index for a control that
// is not part of an array. Descriptors are stored in map files: window, kind and control names
// are part of that format.
//
// A control's binding window is its top-level window, unless a nearer ancestor was registered
// with registerBindingWindow (the parameter window's pages, which live inside that window).
#include "basic/value.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

// ---- Windows -------------------------------------------------------------------------------
// Declares page a binding window and adds it to the windows restoreControlValue searches, in
// the order of registration (the parameter window registers its pages in tab order). A
// destroyed page drops out by itself. The main window is not registered: it is reached
// through the link host and searched last by its own rule.
void registerBindingWindow(QWidget* page);
void unregisterBindingWindow(QWidget* page);
// The registered windows that still exist, in order.
std::vector<QWidget*> bindingWindows();
// The binding window of a control (see above); null for null.
QWidget* bindingWindowOf(const QWidget* control);

// ---- Descriptors ---------------------------------------------------------------------------
// "TextBox", "ComboBox", "Label", "CheckBox", or "" for any other widget.
QString controlTypeName(const QWidget* control);
// The control's index in its control array; empty when it is not part of one.
std::optional<int> controlIndex(const QWidget* control);
// The control's scale tag ("" when it has none).
QString controlTag(const QWidget* control);
// "window;kind;name;index" ("null" index outside an array); for a widget of any other kind
// only "window;" (such a control cannot be restored).
QString controlDescriptor(const QWidget* control);

// ---- Colours -------------------------------------------------------------------------------
inline const QColor waitingColor{255, 255, 0};    // a value has been asked for
inline const QColor answeredColor{255, 255, 255}; // the value arrived (check boxes: buttonFaceColor)
QColor buttonFaceColor();
// Paints the control's background (the palette role its kind draws its background with) and
// remembers the colour in the dynamic property "backColor", which controlBackColor reads.
void setControlBackColor(QWidget* control, const QColor& color);
// The colour last painted by setControlBackColor; invalid when never painted.
QColor controlBackColor(const QWidget* control);

// ---- Known mark ----------------------------------------------------------------------------
// Whether a control holds a value of its parameter rather than its start-up state: set when
// an answer is shown in it, when a map file's value is restored into it and when the user edits
// it (types in a text box, clicks a check box, chooses a list entry); never by code that merely
// sets the control. A read of it clears it until the answer comes (readParam), and an answer a
// selector cannot show clears it. Page writes send only controls
// that are known, so a page never read writes nothing over the ECU's values.
bool controlKnown(const QWidget* control);
void setControlKnown(QWidget* control, bool known);
// Marks control known on each of the user's edits from now on (once per control), and ends the
// reads still waiting to fill it (dropPendingEEReadsOf): what the user made is never replaced by
// an answer that comes after it. Every control a read fills (readParam) or a page's table binds
// is tracked so.
void trackUserEdits(QWidget* control);
// Whether trackUserEdits was called for control: it shows an EEPROM parameter.
bool editsTracked(const QWidget* control);

// ---- Values --------------------------------------------------------------------------------
// Shows a value answered for offset in control and files it in eeImage (in eeBackupImage while
// eeBackupMode is on, keeping eeImage's descriptor there). Each step that fails is skipped:
//   TextBox  - without tag the value as text (up to a NUL character); with tag the raw value times the scale,
//   cut down
//              to a multiple of scale squared (a tag reading as 0 leaves the text)
//   ComboBox - selects the value as list index (an index the list lacks leaves the selection)
//   Label    - caption = the value as text (up to a NUL character)
//   CheckBox - ticked when the value is 1, else unticked; background in button face
// The control is painted white first. Offsets outside 0..40000 leave the images alone.
// Raises nothing.
void setControlValue(QWidget* control, const Value& value, int32_t offset);
// Files an answered value in eeImage under descriptor (in eeBackupImage while eeBackupMode is
// on, keeping eeImage's descriptor there). Offsets outside 0..40000 change nothing.
void fileParamValue(const Value& value, int32_t offset, const QString& descriptor);
// Files a value written to the ECU in eeImage under descriptor, whatever eeBackupMode says.
// Offsets outside 0..40000 change nothing.
void fileWrittenValue(const Value& value, int32_t offset, const QString& descriptor);

// Puts a saved value into the control the descriptor names: first the registered windows
// whose name is the descriptor's window, then the main window's controls whatever the window
// field says. A text box gets the value times its scale (the main window's: unchanged) and
// ends the search; check boxes (ticked when the whole part is not 0) and combo boxes (index =
// whole part) that match are all set. Labels are never restored, eeImage is not touched.
// A "null" index matches a control outside any array. Stops silently at the first failure.
void restoreControlValue(const QString& descriptor, const Value& value);

// Start-up state (tests): no registered windows.
void resetBinding();
