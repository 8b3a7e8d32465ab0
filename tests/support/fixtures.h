#pragma once
// Files checked in beside the tests (made once by a script next to them, so that the tests do
// not need the tool that made them).
#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

// The bytes of the file at path under tests/ ("flasher/fixtures/joined.srec"); empty, and a test
// failure, when it cannot be read.
QByteArray fixtureBytes(const QString& path);
