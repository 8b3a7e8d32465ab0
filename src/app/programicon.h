#pragma once
// The program's icon: a small dial with a red needle, drawn at start-up. The main window shows
// it and makes it the application's window icon, which every other window takes.
#include <QIcon>

QIcon programIcon();
