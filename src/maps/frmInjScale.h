#pragma once
// "Injection map rescaling": multiplies a fuel map's injection times by old injector size / new
// injector size, so that new injectors deliver the same fuel, and remembers both sizes in
// Settings.ini and in the program's injector-size globals.
#include <QPointer>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MapEditor;

class frmInjScale : public QWidget {
    Q_OBJECT
  public:
    explicit frmInjScale(QWidget* parent = nullptr);

    // The editor "Change" rescales from now on.
    void setMap(MapEditor* map);
    // The attached editor; null once its window is gone.
    MapEditor* map() const { return window_ ? map_ : nullptr; }

    // Checks both sizes (a whole part of 1 .. 32767), refusing with a message and changing
    // nothing otherwise; stores their whole parts in Settings.ini (both in one write: when it
    // fails, injectorSizesNotSavedText is said and nothing changes) and the globals, and rescales
    // every cell of the attached editor (at most 35000) or, with none, of fuelMapOut (at most
    // 25000, then repainting the large map window's fuel grid) by the boxes' full numbers, rounded
    // down. Refused in the same way when the editor it was opened for has been closed since.
    void btnInjectorChange_Click();

    QGroupBox* FrameInjector = nullptr;
    QLabel* lblInjectorOld = nullptr;
    QLineEdit* txtInjectorOld = nullptr;
    QLabel* lblInjectorNew = nullptr;
    QLineEdit* txtInjectorNew = nullptr;
    QPushButton* btnInjectorChange = nullptr;
    QGroupBox* FramePressure = nullptr;

  private:
    void Form_Load();

    MapEditor* map_ = nullptr;
    QPointer<QWidget> window_;
};

// The one rescaling dialog, made on first use. A closed dialog is destroyed and the next use
// makes a new one.
frmInjScale& injScaleDialog();
// Destroys the dialog when there is one (tests, the program's end).
void unloadInjScale();

// The message a size that cannot be an injector size gets.
inline const QString injectorSizeRangeText =
    QStringLiteral("Injector sizes must be numbers from 1 to 32767 ccc; nothing was changed.");
// The message when Settings.ini did not take the sizes (reason: the system's description).
QString injectorSizesNotSavedText(const QString& file, const QString& reason);
// The message when the map editor the dialog was opened for has been closed.
inline const QString injScaleEditorGoneText =
    QStringLiteral("The map editor this rescaling was opened for has been closed; nothing was changed.");
