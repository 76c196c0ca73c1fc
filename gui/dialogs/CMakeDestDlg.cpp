/*
 * Asks for a target file with Qt's own save dialog and adds a check box to it, returning the path
 * and the state of the box together. Filter and start path are converted by the same helpers that
 * QtPrompter uses.
 */
#include "gui/dialogs/CMakeDestDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>

#include "gui/app/QtPrompter.h"

std::optional<faceton::MakeDestinationChoice> RunMakeDestDlg(
    const faceton::FileDialogRequest& request, QWidget* parent)
{
    // The check box needs the dialog's own layout, which only the toolkit's dialog offers.
    QFileDialog dialog(parent, QString::fromStdString(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(ConvertFileFilter(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    const QFileInfo start(DialogStartPath(request.initialName));
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
    auto* deleteOriginal = new QCheckBox("Original Quelldatei löschen", &dialog);
    deleteOriginal->setObjectName("deleteOriginal");
    // The box goes into a new row below the last one, across all columns. Should the layout be no
    // grid, the box is not placed, but it still exists as a child of the dialog and can be read
    // below.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(deleteOriginal, grid->rowCount(), 0, 1, grid->columnCount());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return faceton::MakeDestinationChoice {dialog.selectedFiles().first().toStdString(), deleteOriginal->isChecked()};
}
