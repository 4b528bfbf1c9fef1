// QL2019DM: the Data Merge Module's desktop program.

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "app/InformationOptions.h"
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

}  // namespace

// The exit status tells a calling program how its extract fared (InformationOptions.cpp
// lists the values); the window, once open, gives it when the user closes it.
int main(int argc, char** argv) {
    if (const std::optional<int> answered = ql::AnswerInformationOption(argc, argv, std::cout)) {
        return *answered;
    }
    const auto runtimeFolder = ProvideRuntimeFolder();
    ql::QtDialogs dialogs;
    ql::QtFileSystem files;
    ql::TextDirectoryStore store;
    TApplication app(argc, argv, dialogs);

    ql::TForm1 Form1(dialogs, files, store);
    ql::TfmTemplate fmTemplate(Form1, dialogs, files);
    Form1.SetTemplateViewer(&fmTemplate);
    Form1.SetCommandLineArguments(std::vector<std::string>(argv + 1, argv + argc));

    if (!Form1.ShowAtStartUp()) return Form1.ExitStatus();
    const int loopStatus = TApplication::exec();
    return loopStatus != 0 ? loopStatus : Form1.ExitStatus();
}
