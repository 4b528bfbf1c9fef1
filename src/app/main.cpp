// QL2019DM: the Data Merge Module's desktop program.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#ifdef _WIN32
#include "RegionalSettingsWatch.h"
#endif
#include "platform/QtFileSystem.h"
#include "platform/TextDirectoryStore.h"
#include "ui/Dialogs.h"
#include "ui/FailureDisplay.h"
#include "ui/uQLDataMerge.h"
#include "ui/uQLDataMergeTemplate.h"

namespace {

// Shows a failure that escaped an event handler instead of letting it reach Qt.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv, ql::IDialogs& dialogs)
        : QApplication(argc, argv), dialogs_(dialogs) {}

    bool notify(QObject* receiver, QEvent* event) override {
        bool result = false;
        ql::RunHandler(dialogs_, activeWindow(),
                       [&] { result = QApplication::notify(receiver, event); });
        return result;
    }

private:
    ql::IDialogs& dialogs_;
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

}  // namespace

int main(int argc, char** argv) {
    const auto runtimeFolder = ProvideRuntimeFolder();
    ql::QtDialogs dialogs;
    ql::QtFileSystem files;
    ql::TextDirectoryStore store;
    TApplication app(argc, argv, dialogs);
#ifdef _WIN32
    ql::WatchRegionalSettings(app);
#endif

    ql::TForm1 Form1(dialogs, files, store);
    ql::TfmTemplate fmTemplate(Form1, dialogs, files);
    Form1.SetTemplateViewer(&fmTemplate);
    Form1.SetCommandLineArguments(ProgramArguments(argc, argv));

    if (!Form1.ShowAtStartUp()) return 0;
    return TApplication::exec();
}
