#pragma once
// The program's look: its default font and its widget style. Every window is placed in fixed
// twips, sized for a narrow sans-serif of about 8 points at 96 dots an inch and for tab strips
// whose tabs are little wider than their captions; the desktop's own font and style are wider
// and would cut or hide many captions. The program and its tests set this one look at start, so
// every machine with the project's packages draws the same.
#include <QFont>

// The family: DejaVu Sans Condensed (Debian package fonts-dejavu-extra).
inline constexpr char programFontFamily[] = "DejaVu Sans Condensed";
// The serif the designs' "MS Serif" captions are drawn in (the same package).
inline constexpr char programSerifFamily[] = "DejaVu Serif Condensed";
// Its size in pixels: the windows are laid out in pixels (15 twips each), so the text keeps its
// place in them whatever the screen's resolution.
inline constexpr int programFontPixels = 11;
// The room a tab gives its caption on either side, in pixels (above and below: half of it).
inline constexpr int programTabPadding = 5;

QFont programFont();
// Makes programFont() the application's font and the program's style its style, and draws the
// designs' Windows font names in the installed families of their kind: "MS Sans Serif" and
// "Arial" in the condensed sans, "MS Serif" in the condensed serif, and shows numbers too wide
// for their text boxes and labels fitted (fitWideNumbers). Call once the QApplication exists.
void applyProgramLook();
