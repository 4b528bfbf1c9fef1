#include "ui/TopMostDialogs.h"

namespace ql {

TTopMostOpenDialog::TTopMostOpenDialog(QWidget* parent) : QFileDialog(parent) {
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
}

TTopMostSaveDialog::TTopMostSaveDialog(QWidget* parent) : QFileDialog(parent) {
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, false);
}

TTopMostPrinterSetupDialog::TTopMostPrinterSetupDialog(QPrinter* printer, QWidget* parent)
    : QPrintDialog(printer, parent) {
    setOption(QAbstractPrintDialog::PrintToFile, true);
    // What is printed (the template, an extract report) is always printed whole.
    setOption(QAbstractPrintDialog::PrintPageRange, false);
}

}  // namespace ql
