#pragma once
// The pictures of the map editors' picture buttons, drawn here rather than loaded: reading the
// map from the ECU (a green arrow from the ECU down to the map), sending it to the ECU (a red
// arrow from the map up to the ECU), opening a map file (a folder) and saving one (a disk). A
// pressed picture is the same drawing sunk into a darker face.
#include <QPixmap>
#include <QSize>
#include <QString>

class QPushButton;

enum class MapPicture { Read, Send, Load, Save };

// The drawing fills size (stretched).
QPixmap mapPicture(MapPicture which, bool pressed, QSize size);

// The size the drawings are made at; the pressed read picture keeps it.
inline constexpr QSize mapPictureNaturalSize{48, 48};

// Tool tips of the read and send buttons (and their pressed twins).
inline const QString readMapToolTip = QStringLiteral("Read the map from the ECU");
inline const QString sendMapToolTip = QStringLiteral("Send the map to the ECU (replaces the ECU's map)");

// The picture buttons of a map editor.
struct MapPictureButtons {
    QPushButton* read;
    QPushButton* readPressed;
    QPushButton* send;
    QPushButton* sendPressed;
    QPushButton* load;
    QPushButton* save;
};

// Gives each button its picture, stretched over the button but for the pressed read picture,
// and the read and send buttons their tool tips. Call once the buttons have their size.
void showMapPictures(const MapPictureButtons& buttons);
