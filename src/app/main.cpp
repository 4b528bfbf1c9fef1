// QL2019DM: the Data Merge Module's desktop program.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "platform/QtFileSystem.h"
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

}  // namespace

int main(int argc, char** argv) {
    const auto runtimeFolder = ProvideRuntimeFolder();
    ql::QtDialogs dialogs;
    ql::QtFileSystem files;
    ql::TextDirectoryStore store;
    TApplication app(argc, argv);

    ql::TForm1 Form1(dialogs, files, store);
    ql::TfmTemplate fmTemplate(Form1, dialogs, files);
    Form1.SetTemplateViewer(&fmTemplate);
    Form1.SetCommandLineArguments(std::vector<std::string>(argv + 1, argv + argc));

    if (!Form1.ShowAtStartUp()) return 0;
    return TApplication::exec();
}
