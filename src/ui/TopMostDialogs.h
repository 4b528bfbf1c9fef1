#pragma once
// The program's common dialogs: the standard open-file, save-file and printer-setup
// dialogs, set up as every window of the program uses them.

#include <QFileDialog>
#include <QPrintDialog>

namespace ql {

// Picks one existing file.
class TTopMostOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TTopMostOpenDialog(QWidget* parent = nullptr);
};

// Picks a file name to write; asks before an existing file is replaced.
class TTopMostSaveDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TTopMostSaveDialog(QWidget* parent = nullptr);
};

// Chooses the printer and its settings for the next print job.
class TTopMostPrinterSetupDialog : public QPrintDialog {
    Q_OBJECT
public:
    explicit TTopMostPrinterSetupDialog(QPrinter* printer, QWidget* parent = nullptr);
};

}  // namespace ql
