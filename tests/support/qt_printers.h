#pragma once
// How a failing comparison shows Qt's text types: as the text, quoted, with line ends and other
// control characters escaped, instead of the bytes of an object gtest does not know
// ("2-byte object <46-00>" for each character). The build puts this header before everything
// else in every test source, so gtest finds these overloads (QString, QByteArray and QChar live
// in the global namespace, as these do) wherever a comparison is made, and every test program
// prints these types one way.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <iosfwd>

// "text", the characters as UTF-8; \r, \n, \t, \" and \\ escaped, other control characters as
// \x followed by two hex digits. A null string prints as an empty one.
void PrintTo(const QString& text, std::ostream* os);
// The bytes the same way; bytes from 0x7F up as \x followed by two hex digits (the file's
// encoding is not known here), so a difference of one byte shows.
void PrintTo(const QByteArray& bytes, std::ostream* os);
// 'c' with the character's code: 'λ' (U+03BB).
void PrintTo(QChar c, std::ostream* os);
