// QL2019DM: the Data Merge Module's desktop program.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>

#include "app/InformationOptions.h"
#include "extract/LargePages.h"
#include "platform/FileSupport.h"
#include "platform/FileSystem.h"
#include "platform/RunningMark.h"
#include "platform/TextDirectoryStore.h"
#include "ui/Dialogs.h"
#include "ui/FailureDisplay.h"
#include "ui/uQLDataMerge.h"
#include "ui/uQLDataMergeTemplate.h"

namespace {

// Handlers catch their own failures and show them (RunHandler). Anything that still
// escapes comes from inside an arbitrary event (a paint, a timer), where a modal box
// would run a second event loop in the middle of it: it is reported and ends the program.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            std::string message;
            if (!ql::FailureMessageOf(std::current_exception(), message)) return false;
            std::fprintf(stderr, "QL2019DM: unexpected failure: %s\n", message.c_str());
            std::_Exit(EXIT_FAILURE);
        }
    }
};

// Qt warns on stderr when the session names no runtime folder (a bare X server, a
// service account); such a run gets a private one of its own, removed at exit.
std::unique_ptr<QTemporaryDir> ProvideRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return nullptr;
    auto folder = std::make_unique<QTemporaryDir>();
    if (folder->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->path()));
    return folder;
}

// Windows: Qt's arguments come from the system's UTF-16 command line and go on as UTF-8;
// argv would carry them in the ANSI code page. Elsewhere the bytes as given.
std::vector<std::string> ProgramArguments([[maybe_unused]] int argc,
                                          [[maybe_unused]] char** argv) {
#ifdef _WIN32
    std::vector<std::string> arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toUtf8().toStdString());
    return arguments;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

QIcon WindowIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace

// The exit status tells a calling program how its extract fared (InformationOptions.cpp
// lists the values); the window, once open, gives it when the user closes it.
int main(int argc, char** argv) {
    if (const std::optional<int> answered = ql::AnswerInformationOption(argc, argv, std::cout)) {
        return *answered;
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray x11Display = qgetenv("DISPLAY");
    const QByteArray waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    if (!ql::DisplayAvailable({platform.toStdString(), x11Display.toStdString(),
                               waylandDisplay.toStdString()})) {
        std::cerr << ql::kNoDisplayMessage << '\n';
        return ql::kExitNoDisplay;
    }
    ql::InstallLargePagesAdvice(&ql::PreferLargePages);
    const ql::RunningMark running;
    const auto runtimeFolder = ProvideRuntimeFolder();
    ql::QtDialogs dialogs;
    ql::FileSystem files;
    ql::TextDirectoryStore store;
    TApplication app(argc, argv);
    const ql::PrivateToolkitSettings toolkitSettings;
    // The menu entry's name, so that Wayland matches the window to it, and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.quillory.QL2019DM"));
    QApplication::setWindowIcon(WindowIcon());

    ql::TForm1 Form1(dialogs, files, store);
    ql::TfmTemplate fmTemplate(Form1, dialogs, files);
    Form1.SetTemplateViewer(&fmTemplate);
    Form1.SetCommandLineArguments(ProgramArguments(argc, argv));

    if (!Form1.ShowAtStartUp()) return Form1.ExitStatus();
    const int loopStatus = TApplication::exec();
    return loopStatus != 0 ? loopStatus : Form1.ExitStatus();
}
