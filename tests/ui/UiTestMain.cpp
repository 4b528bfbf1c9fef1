// Runs the window tests inside one QApplication, on the offscreen platform unless
// another one is asked for, with a private configuration folder, in the C locale.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include "PlainLocale.h"

int main(int argc, char** argv) {
    ql::testing::UsePlainLocale();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configHome;
    if (!configHome.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QTemporaryDir runtimeHome;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeHome.isValid()) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeHome.path()));
    }
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
