#pragma once
// What every parameter page of the parameter window offers: its parameters bound to its
// controls from a table, its button lists, and a read-all and a write-all that run those lists
// and then put the page's "DONE. " text and the time on the parameter window's caption.
#include "link/sequence.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <span>
#include <vector>

class QAbstractButton;
class QComboBox;

class ParameterPage : public QWidget {
    Q_OBJECT
  public:
    // A borderless page under its window name (a binding window).
    ParameterPage(const char* name, QWidget* parent);

    // Runs the page's read lists (write lists), then sets the parameter window's caption to
    // the page's read (write) text and the time; a read whose values did not all arrive (after
    // the bounded wait) says how many instead. sequenceDone when it ran to its end.
    virtual int16_t ReadAll();
    virtual int16_t WriteAll();

    // The page's own lists and caption as sequences, for the parameter window's read-all and write-all.
    // A page whose lists show progress between their steps builds them itself.
    virtual Sequence readAllSequence() const;
    virtual Sequence writeAllSequence() const;

    // The page's parameters, in table order.
    const std::vector<BoundParameter>& parameters() const { return parameters_; }

  protected:
    // The page's table; its controls must exist.
    void bindTable(std::span<const PageParameter> table);
    // One button's list as a sequence.
    Sequence operation(std::span<const PageStep> steps) const;
    // A read or write button: runs its list when clicked (runButton), and is disabled while any
    // sequence runs.
    void connectButton(QAbstractButton* button, std::span<const PageStep> steps);
    // Runs a sequence of one of the page's own buttons. A run of reads ends with the bounded wait
    // for their answers, and says how many values did not arrive instead of its "DONE" caption.
    int16_t runButton(Sequence s) const;

    // What ReadAll and WriteAll run, in order, and the captions they end with ("" none).
    std::vector<std::span<const PageStep>> readLists;
    std::vector<std::span<const PageStep>> writeLists;
    QString readDoneText;
    QString writeDoneText;

  private:
    Sequence listsSequence(const std::vector<std::span<const PageStep>>& lists) const;

    std::vector<BoundParameter> parameters_;
};

// Fills a selector at a page's load and shows placeholder, which is none of its entries: no
// entry is selected until a value is read, chosen or restored.
void fillSelector(QComboBox* selector, std::span<const QString> entries, const QString& placeholder);

// The input selector list: the entries of every selector that assigns a digital input to a
// function, by value. Entries 6 and 7 read alike; selectors choose by position, never by text.
extern const std::vector<QString> inputSelectorList;
// The input item list: what a rule compares, by value; the texts keep their blanks.
extern const std::vector<QString> inputItemList;
