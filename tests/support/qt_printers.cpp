/*
 * Prints Qt text, bytes and single characters for test failure messages. Everything below 0x80
 * goes through one shared escaper, putAscii; from 0x80 up, text and characters are converted to
 * UTF-8 while bytes become hex.
 */
#include "support/qt_printers.h"

#include <cstdio>
#include <ostream>

namespace {

// One character below 0x80 as it stands between quotes, escaped where it would not show.
void putAscii(unsigned char c, char quote, std::ostream& os) {
    switch (c) {
    case '\r':
        os << "\\r";
        return;
    case '\n':
        os << "\\n";
        return;
    case '\t':
        os << "\\t";
        return;
    case '\\':
        os << "\\\\";
        return;
    default:
        break;
    }
    // Only the enclosing quote is escaped, so a double quote inside a QChar's single quotes stays
    // bare.
    if (c == quote) {
        os << '\\' << quote;
    } else if (c < 0x20 || c == 0x7F) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        os << hex;
    } else {
        os << char(c);
    }
}

} // namespace

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"';
    // Characters from 0x80 up go out together, so that a pair of surrogates stays one character.
    qsizetype pending = 0;
    // Writes the run not yet printed, if there is one: for "aλb", flush(0) writes nothing,
    // flush(2) writes λ, and the last flush(3) nothing.
    const auto flush = [&](qsizetype end) {
        if (end > pending) *os << text.mid(pending, end - pending).toStdString();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) continue;
        flush(i);
        putAscii(static_cast<unsigned char>(c), '"', *os);
        pending = i + 1;
    }
    flush(text.size());
    *os << '"';
}

void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"';
    for (const char b : bytes) {
        // Where char is signed, 0xFF would be -1, pass the test below 0x80 and miss the hex
        // branch.
        const auto c = static_cast<unsigned char>(b);
        if (c < 0x80) {
            putAscii(c, '"', *os);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            *os << hex;
        }
    }
    *os << '"';
}

void PrintTo(QChar c, std::ostream* os) {
    *os << '\'';
    if (c.unicode() < 0x80)
        putAscii(static_cast<unsigned char>(c.unicode()), '\'', *os);
    else
        *os << QString(c).toStdString();
    // The longest result, "' (U+FFFF)", takes 10 characters and the terminator.
    char code[16];
    std::snprintf(code, sizeof code, "' (U+%04X)", c.unicode());
    *os << code;
}
