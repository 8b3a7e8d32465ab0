/*
 * Fills a two-column list from eeImage and sorts it on header clicks. A sort of a "DATE" or
 * "NUMBER" column goes through the cells themselves: putSortKeys swaps each text for a key that
 * sorts correctly as plain text, sortItems orders the rows, and restoreTexts puts the texts back.
 * Text and tag share the cell's tagRole data meanwhile, so putSortKeys and restoreTexts must run
 * as a pair. The free functions build the keys and return "" for text they cannot read.
 */
#include "eelist.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "platform/errors.h"
#include "platform/locale.h"
#include "platform/twips.h"

#include <QDateTime>
#include <QHeaderView>
#include <optional>

namespace {

constexpr int tagRole = Qt::UserRole;  // a cell's (or, on the header, a column's) tag
constexpr int lastListedOffset = 3000; // offsets 1..3000 are listed
constexpr int keyDigits = 30;          // integer digits and decimals of a number key
const QChar tagSeparator(u'\0');

// The system's formats are tried before ISO, each first as date with time and then as date alone.
// A date alone counts as midnight, so it sorts ahead of later times on the same day.
std::optional<QDateTime> dateOf(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QLocale& locale = systemLocale();
    for (auto format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDateTime dt = locale.toDateTime(t, format);
        if (dt.isValid()) return dt;
        const QDate d = locale.toDate(t, format);
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    if (iso.isValid()) return iso;
    const QDate isoDate = QDate::fromString(t, Qt::ISODate);
    if (isoDate.isValid()) return QDateTime(isoDate, QTime(0, 0));
    return std::nullopt;
}

// v >= 0 with at least keyDigits integer digits and exactly keyDigits decimals.
QString paddedNumber(double v) {
    QString text = QString::number(v, 'f', keyDigits);
    // The point's index is also the number of integer digits: 12.5 has it at 2, so 28 zeros go in
    // front. It is taken before the replacement, which may put in another character.
    const int point = text.indexOf(u'.');
    text.replace(point, 1, systemDecimalPoint());
    return QString(std::max(0, keyDigits - int(point)), u'0') + text;
}

} // namespace

QString invertDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // isDigit() also accepts digits of other scripts, for which the subtraction from '0' would
        // give nonsense, hence the ASCII test. "-12" becomes " 87".
        if (c.isDigit() && c.unicode() < 128)
            c = QChar(u'9' - (c.unicode() - u'0'));
        else if (c == u'-')
            c = u' ';
    }
    return out;
}

QString numberSortKey(const QString& text) {
    bool ok = false;
    const double v = localeNumber(text, &ok);
    if (!ok) return QString();
    // "&" sorts before every digit, so negatives come before positives. With the digits inverted,
    // -10 ends its integer part in 89 and -2 in 97, which puts -10 first.
    return v >= 0 ? paddedNumber(v) : QStringLiteral("&") + invertDigits(paddedNumber(-v));
}

QString dateSortKey(const QString& text) {
    const auto dt = dateOf(text);
    // Fixed-width fields from year down to second make text order equal time order. The C locale
    // keeps the digits the same on every system.
    return dt ? QLocale::c().toString(*dt, QStringLiteral("yyyyMMddHHmmss")) : QString();
}

EEListView::EEListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSortingEnabled(false); // sorted by columnClick only, so restored texts stay where they are
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &EEListView::columnClick);
}

void EEListView::setUp() {
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Parameter name"), QStringLiteral("address")});
    setColumnTag(0, QStringLiteral("ParName"));
    setColumnTag(1, QStringLiteral("Address"));
    headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    setColumnWidth(0, twipsToPixels(2500));
    setColumnWidth(1, twipsToPixels(1000));

    // One pass with the drawing held, so the rows appear at once.
    setUpdatesEnabled(false);
    // The rows have no parent until addTopLevelItems takes them over. They are added to what the
    // list already holds, so a second setUp would list every parameter twice.
    QList<QTreeWidgetItem*> rows;
    for (int offset = 1; offset <= lastListedOffset; ++offset) {
        const QString& descriptor = eeImage[size_t(offset)].descriptor;
        if (descriptor.isEmpty()) continue;
        // The zeros to four digits let the plain text sort give numeric order: "0007" comes before
        // "0012".
        auto* row = new QTreeWidgetItem({descriptor, QStringLiteral("%1").arg(offset, 4, 10, QChar(u'0'))});
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        rows.append(row);
    }
    addTopLevelItems(rows);
    setUpdatesEnabled(true);
}

QString EEListView::columnTag(int column) const {
    return headerItem()->data(column, tagRole).toString();
}

void EEListView::setColumnTag(int column, const QString& tag) {
    headerItem()->setData(column, tagRole, tag);
}

void EEListView::putSortKeys(int column, bool dates) {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* cell = topLevelItem(i);
        const QString text = cell->text(column);
        // The text is saved in front of the tag before setText overwrites it. Both belong to the
        // row's item, so they move with it when the rows are sorted.
        cell->setData(column, tagRole, text + tagSeparator + cell->data(column, tagRole).toString());
        cell->setText(column, dates ? dateSortKey(text) : numberSortKey(text));
    }
}

void EEListView::restoreTexts(int column) {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* cell = topLevelItem(i);
        const QString tag = cell->data(column, tagRole).toString();
        const int cut = tag.indexOf(tagSeparator);
        // A cell without the separator was never swapped, for instance because putSortKeys stopped
        // halfway, so its text and tag are left as they are.
        if (cut < 0) continue;
        cell->setText(column, tag.left(cut));
        cell->setData(column, tagRole, tag.mid(cut + 1));
    }
}

void EEListView::columnClick(int column) {
    const QCursor pointer = cursor();
    skipOnError([&] {
        setCursor(Qt::WaitCursor);
        setUpdatesEnabled(false);
    });
    QString kind;
    skipOnError([&] { kind = columnTag(column).toUpper(); });
    // The tags that setUp gives, "ParName" and "Address", match neither kind, so those columns
    // sort by their visible text.
    const bool keyed = kind == QLatin1String("DATE") || kind == QLatin1String("NUMBER");
    if (keyed) skipOnError([&] { putSortKeys(column, kind == QLatin1String("DATE")); });
    skipOnError([&] {
        // sortOrder starts at 0, so the first click makes it 1, descending, and the next one 0,
        // whichever column is clicked.
        sortOrder = (sortOrder + 1) % 2;
        sortItems(column, sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    // This is a step of its own, so the texts come back even when the sort failed. It runs before
    // drawing is switched on again, so the keys are not painted.
    if (keyed) skipOnError([&] { restoreTexts(column); });
    setUpdatesEnabled(true);
    setCursor(pointer);
}
