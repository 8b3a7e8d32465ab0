#include "binding.h"

#include "basic/numbers.h"
#include "data/globals.h"
#include "host.h"
#include "params.h"
#include "platform/controls.h"
#include "platform/errors.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPalette>
#include <QPointer>
#include <QStringList>
#include <cmath>
#include <exception>

namespace {

const char* const bindingWindowProperty = "bindingWindow";
const char* const backColorProperty = "backColor";
const char* const knownProperty = "known";
const char* const trackedProperty = "editsTracked";

std::vector<QPointer<QWidget>>& registered() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// What a text box or label shows of a text: like the system's edit controls, everything before
// the first NUL character (an answered text keeps its NULs in the image, not in the control,
// so writing the box back sends only the text).
QString shownText(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

ProgramError invalidPropertyValue() {
    return ProgramError(380, QStringLiteral("Invalid property value"));
}

// The list index a value selects: the whole number it rounds to, -1 (nothing) to count - 1.
int listIndexOf(const QComboBox* box, double value) {
    const int index = toInt16(value);
    if (index < -1 || index >= box->count()) throw invalidPropertyValue();
    return index;
}

// The scale in a tag as the display reads it: the leading number of the tag with "." as
// decimal point.
double displayScale(const QString& tag) {
    return leadingNumber(toDotDecimal(tag));
}

// The controls that belong to window (nested in frames or not, but not those of a page
// registered inside it).
QList<QWidget*> controlsOf(QWidget* window) {
    QList<QWidget*> out;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all)
        if (bindingWindowOf(w) == window) out.push_back(w);
    return out;
}

struct DescriptorTarget {
    QString window;
    QString type;
    QString name;
    std::optional<int> index; // empty: "null", a control outside any array
};

bool matches(const QWidget* control, const DescriptorTarget& t) {
    return controlTypeName(control) == t.type && control->objectName() == t.name &&
           controlIndex(control) == t.index;
}

// Restores into the matching controls of one window; true when a text box took the value
// (which ends the search). scaled: a text box shows the value times its scale.
bool restoreInto(QWidget* window, const DescriptorTarget& t, const Value& value, bool scaled) {
    for (QWidget* control : controlsOf(window)) {
        if (!matches(control, t)) continue;
        if (auto* box = qobject_cast<QLineEdit*>(control)) {
            if (scaled) {
                const QString tag = controlTag(control);
                const double scale = tag.isEmpty() ? 1.0 : displayScale(tag);
                box->setText(numberText(leadingNumber(toDotDecimal(value.toText())) * scale));
            } else {
                box->setText(shownText(value.toText()));
            }
            setControlKnown(box, true);
            return true;
        }
        if (auto* check = qobject_cast<QCheckBox*>(control)) {
            check->setCheckState(std::floor(value.toDouble()) != 0 ? Qt::Checked : Qt::Unchecked);
            setControlKnown(check, true);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            int index = -1;
            try {
                index = listIndexOf(combo, std::floor(value.toDouble()));
            } catch (const std::exception&) {
                // The list cannot show the saved value: what it shows is not the parameter's.
                setControlKnown(combo, false);
                throw;
            }
            combo->setCurrentIndex(index);
            setControlKnown(combo, true);
        }
    }
    return false;
}

} // namespace

// ---- Windows -------------------------------------------------------------------------------

void registerBindingWindow(QWidget* page) {
    if (!page) return;
    page->setProperty(bindingWindowProperty, true);
    auto& list = registered();
    std::erase_if(list, [page](const QPointer<QWidget>& w) { return !w || w == page; });
    list.emplace_back(page);
}

void unregisterBindingWindow(QWidget* page) {
    if (!page) return;
    page->setProperty(bindingWindowProperty, QVariant());
    std::erase_if(registered(), [page](const QPointer<QWidget>& w) { return !w || w == page; });
}

std::vector<QWidget*> bindingWindows() {
    std::vector<QWidget*> out;
    for (const auto& w : registered())
        if (w) out.push_back(w);
    return out;
}

QWidget* bindingWindowOf(const QWidget* control) {
    if (!control) return nullptr;
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
        if (w->isWindow() || w->property(bindingWindowProperty).toBool()) return w;
    return const_cast<QWidget*>(control)->window();
}

// ---- Descriptors ---------------------------------------------------------------------------

QString controlTypeName(const QWidget* control) {
    if (qobject_cast<const QLineEdit*>(control)) return QStringLiteral("TextBox");
    if (qobject_cast<const QComboBox*>(control)) return QStringLiteral("ComboBox");
    if (qobject_cast<const QLabel*>(control)) return QStringLiteral("Label");
    if (qobject_cast<const QCheckBox*>(control)) return QStringLiteral("CheckBox");
    return QString();
}

std::optional<int> controlIndex(const QWidget* control) {
    const QVariant v = control ? control->property(controlIndexProperty) : QVariant();
    bool ok = false;
    const int index = v.toInt(&ok);
    if (!v.isValid() || !ok) return std::nullopt;
    return index;
}

QString controlTag(const QWidget* control) {
    return control ? control->property(controlTagProperty).toString() : QString();
}

QString controlDescriptor(const QWidget* control) {
    if (!control) return QString();
    const QWidget* window = bindingWindowOf(control);
    const QString windowName = window ? window->objectName() : QString();
    const QString type = controlTypeName(control);
    if (type.isEmpty()) return windowName + ';';
    const std::optional<int> index = controlIndex(control);
    return windowName + ';' + type + ';' + control->objectName() + ';' +
           (index ? QString::number(*index) : QStringLiteral("null"));
}

// ---- Colours -------------------------------------------------------------------------------

QColor buttonFaceColor() {
    return QApplication::palette().color(QPalette::Button);
}

void setControlBackColor(QWidget* control, const QColor& color) {
    if (!control) return;
    QPalette palette = control->palette();
    if (qobject_cast<QLineEdit*>(control)) {
        palette.setColor(QPalette::Base, color);
    } else if (qobject_cast<QComboBox*>(control)) {
        palette.setColor(QPalette::Base, color);
        palette.setColor(QPalette::Button, color);
    } else {
        palette.setColor(QPalette::Window, color);
        control->setAutoFillBackground(true);
    }
    control->setPalette(palette);
    control->setProperty(backColorProperty, color);
}

QColor controlBackColor(const QWidget* control) {
    return control ? control->property(backColorProperty).value<QColor>() : QColor();
}

// ---- Known mark ----------------------------------------------------------------------------

bool controlKnown(const QWidget* control) {
    return control && control->property(knownProperty).toBool();
}

void setControlKnown(QWidget* control, bool known) {
    if (control) control->setProperty(knownProperty, known);
}

namespace {

// The user changed what control shows: it holds the user's value now, and no answer still on its
// way may replace it.
void userEdited(QWidget* control) {
    setControlKnown(control, true);
    dropPendingEEReadsOf(control);
}

} // namespace

void trackUserEdits(QWidget* control) {
    if (!control || control->property(trackedProperty).toBool()) return;
    control->setProperty(trackedProperty, true);
    // Only signals the user's own actions raise: code that sets a control marks nothing.
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString&) { userEdited(box); });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QObject::connect(combo, &QComboBox::activated, combo, [combo](int) { userEdited(combo); });
        // Typing into the edit field is the user's too: a write then names the list when the
        // text is none of its entries.
        if (QLineEdit* edit = combo->lineEdit())
            QObject::connect(edit, &QLineEdit::textEdited, combo,
                             [combo](const QString&) { userEdited(combo); });
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        QObject::connect(check, &QCheckBox::clicked, check, [check](bool) { userEdited(check); });
    }
}

bool editsTracked(const QWidget* control) {
    return control && control->property(trackedProperty).toBool();
}

// ---- Values --------------------------------------------------------------------------------

void setControlValue(QWidget* control, const Value& value, int32_t offset) {
    if (!control) return;
    skipOnError([&] { setControlBackColor(control, answeredColor); });

    QString part; // the descriptor without the window's name
    const QString type = controlTypeName(control);
    if (!type.isEmpty()) skipOnError([&] { part = controlDescriptor(control).section(';', 1); });

    if (auto* box = qobject_cast<QLineEdit*>(control)) {
        skipOnError([&] {
            const QString tag = controlTag(control);
            if (tag.isEmpty()) {
                box->setText(shownText(value.toText()));
                setControlKnown(box, true);
                return;
            }
            const double scale = displayScale(tag);
            if (scale == 0) {
                // Not a scale: the text stays, and is not the answered value.
                setControlKnown(box, false);
                return;
            }
            const double r = 1.0 / scale;
            // The raw value times the scale, cut down to a multiple of scale squared.
            box->setText(numberText(std::floor(r * value.toDouble()) / (r * r)));
            setControlKnown(box, true);
        });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // A value the list cannot show leaves the selection, which then is not the parameter's.
        setControlKnown(combo, false);
        skipOnError([&] {
            combo->setCurrentIndex(listIndexOf(combo, value.toDouble()));
            setControlKnown(combo, true);
        });
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        skipOnError([&] {
            label->setText(shownText(value.toText()));
            setControlKnown(label, true);
        });
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        skipOnError([&] { setControlBackColor(control, buttonFaceColor()); });
        skipOnError([&] {
            check->setCheckState(value.toDouble() == 1 ? Qt::Checked : Qt::Unchecked);
            setControlKnown(check, true);
        });
    } else {
        skipOnError([&] {
            const QMetaProperty p = control->metaObject()->userProperty();
            if (!p.isValid()) return;
            p.write(control, value.isText() || value.isEmpty() ? QVariant(value.toText())
                                                               : QVariant(value.toDouble()));
        });
    }

    const QWidget* window = bindingWindowOf(control);
    fileParamValue(value, offset, (window ? window->objectName() : QString()) + ';' + part);
}

void fileParamValue(const Value& value, int32_t offset, const QString& descriptor) {
    if (offset < 0 || offset >= eeImageSize) return;
    if (eeBackupMode) {
        eeImageEntry& entry = eeBackupImage[static_cast<size_t>(offset)];
        entry.value = value;
        entry.descriptor = eeImage[static_cast<size_t>(offset)].descriptor;
        entry.offset = offset;
    } else {
        fileWrittenValue(value, offset, descriptor);
    }
}

void fileWrittenValue(const Value& value, int32_t offset, const QString& descriptor) {
    if (offset < 0 || offset >= eeImageSize) return;
    eeImageEntry& entry = eeImage[static_cast<size_t>(offset)];
    entry.value = value;
    entry.descriptor = descriptor;
    entry.offset = offset;
}

void restoreControlValue(const QString& descriptor, const Value& value) {
    try {
        const QStringList fields = descriptor.split(';');
        if (fields.size() < 4) return;
        DescriptorTarget t{fields[0], fields[1], fields[2], std::nullopt};
        if (fields[3] != QLatin1String("null")) {
            bool ok = false;
            const int index = fields[3].trimmed().toShort(&ok);
            if (!ok) return;
            t.index = index;
        }
        for (QWidget* page : bindingWindows())
            if (page->objectName() == t.window && restoreInto(page, t, value, true)) return;
        QWidget* main = linkHost() ? linkHost()->hostWindow() : nullptr;
        if (main) restoreInto(main, t, value, false);
    } catch (const std::exception&) {
        // A value the control cannot take ends the restore quietly.
    }
}

void resetBinding() {
    registered().clear();
}
