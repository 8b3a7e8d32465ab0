// Every test program runs with a QApplication on the offscreen platform and a private
// program folder and configuration folder, so no test touches the user's own files, and in the
// program's own look, so every machine measures and draws text the same.
#include "platform/programlook.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("VELKORA_HOME", (home.path() + "/program").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);
    applyProgramLook();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
