#pragma once
// The list of the EEPROM parameters the program knows by a bound control, on the older settings
// window: one row per offset whose eeImage entry names a control, with that control's
// descriptor and the offset. A click on a column header sorts the rows by that column, the
// two columns sharing one order that flips on every click (the first click sorts descending).
// A column's tag chooses how its cells sort: "DATE" and "NUMBER" cells sort by a key made from
// their text, every other tag by the text itself.
#include <QString>
#include <QTreeWidget>

// Each digit d of text becomes 9 - d and each "-" a blank; everything else stays. It makes the
// keys of negative numbers sort with the larger magnitudes first.
QString invertDigits(const QString& text);

// The key a "NUMBER" cell sorts by: a number v >= 0 as at least 30 integer digits and exactly 30
// decimals, a negative one as "&" and the inverted digits of -v so formatted; a text that is no
// number in the system's format gives "".
QString numberSortKey(const QString& text);
// The key a "DATE" cell sorts by: the date and time as "yyyyMMddhhmmss"; "" for a text that is
// no date.
QString dateSortKey(const QString& text);

class EEListView : public QTreeWidget {
    Q_OBJECT
  public:
    explicit EEListView(QWidget* parent = nullptr);

    // The columns "Parameter name" (tag "ParName") and "address" (tag "Address"), and one row
    // per offset 1..3000 whose eeImage entry has a descriptor, the offset as "0000".
    void setUp();

    // A column's tag, which chooses how its cells sort.
    QString columnTag(int column) const;
    void setColumnTag(int column, const QString& tag);

    // Sorts by the column (0 based), flipping the shared order first. Every failing step is
    // skipped; the list's drawing and mouse pointer always come back.
    void columnClick(int column);

    // The shared sort order: 0 ascending, 1 descending.
    int sortOrder = 0;

  private:
    // Swaps each cell of the column for its sort key, keeping its text in front of its tag.
    void putSortKeys(int column, bool dates);
    // Gives each cell of the column its text and tag back.
    void restoreTexts(int column);
};
