#pragma once
// Five correction tables of 16 points, as the ignition and the injection pages show them: each
// table a 100-byte EEPROM record (point j's x value at +4j, its correction at +4j + 2, both
// 16-bit; the switch that puts the table in use at +80), shown as a row of x boxes above a row
// of value boxes with a check box at the right.
#include "link/sequence.h"

#include <QGroupBox>
#include <QString>
#include <span>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

// One table: its caption, the unit shown at its right ("" none), and the scale tags of its x
// and its value boxes ("" unscaled).
struct CorrectionTable {
    const char* label = "";
    const char* unit = "";
    const char* xTag = "";
    const char* valueTag = "";
};

inline constexpr int correctionTableCount = 5;
inline constexpr int correctionPointCount = 16;
inline constexpr int correctionRecordSize = 100;

// The frame "Korjaustaulukot" with the controls of the five tables: TextCorSector (x values)
// and TextCorMap (values) element 16t + j for point j of table t, CheckCorMap element t, the
// captions Label2 element t and, when a table has a unit, Label3 element t.
class CorrectionTables : public QGroupBox {
    Q_OBJECT
  public:
    CorrectionTables(QWidget* parent, std::span<const CorrectionTable, correctionTableCount> tables);

    std::vector<QLineEdit*> TextCorSector;
    std::vector<QLineEdit*> TextCorMap;
    std::vector<QCheckBox*> CheckCorMap;
    std::vector<QLabel*> Label2;
    std::vector<QLabel*> Label3;
};

// The parameters of the five tables whose records start at base, table after table: per point
// the x value, then the value (both read as parInt, so negative values show, and written as
// parWord), then the switch (parByte). The texts of tables must outlive the result.
std::vector<PageParameter>
correctionTableParameters(int base, std::span<const CorrectionTable, correctionTableCount> tables);

// How a page walks its tables: the progress caption shown before each point (followed by the
// point's counter 0..79, "% " and the time) and the pause after each point (sleep, then let
// events run).
struct CorrectionTableWalk {
    QString progress;
    int pauseMs = 0;
};

// Appends to the last list of s the read (write) of the five tables whose parameters start at
// `first` among parameters: per point the progress caption on captionTarget, the value, the x
// value and the pause; after a table's 16 points its switch.
void appendCorrectionTableSteps(Sequence& s, std::span<const BoundParameter> parameters, int first,
                                bool write, const CorrectionTableWalk& walk, QWidget* captionTarget);
