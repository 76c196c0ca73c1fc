/*
 * Shows label and value pairs as a read-only form with one close button, in the order the caller
 * gives them; the dialog computes nothing itself and returns no data.
 */
#include "gui/dialogs/FileInfoDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FileInfoDlg::FileInfoDlg(const std::vector<std::pair<std::string, std::string>>& rows, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("Datei Information");
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (const auto& [label, value] : rows) {
        auto* field = new QLabel(QString::fromStdString(value), this);
        // Label text cannot be marked by default; this lets the user select a value and copy it.
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromStdString(label), field);
    }
    top->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton("S&chließen", QDialogButtonBox::AcceptRole);
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    top->addWidget(buttons);
}
