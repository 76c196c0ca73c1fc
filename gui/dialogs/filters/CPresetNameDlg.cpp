/*
 * Asks for a preset name in a small modal dialog and hands the answer back as UTF-8 text. The
 * prompter builds a fresh dialog per question, starting from the request's initial text, and reads
 * the name only after acceptance.
 */
#include "gui/dialogs/filters/CPresetNameDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/filters/CPresetList.h"
#include "core/filters/FilterMessages.h"

CPresetNameDlg::CPresetNameDlg(const QString& initialName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("CPresetNameDlg");
    setWindowTitle(QString::fromUtf8(faceton::msg::kPresetNameCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8(faceton::msg::kPresetNameLabel), this));
    edit_ = new QLineEdit(initialName, this);
    // The limit is shared with the preset list, so a longer name cannot be typed.
    edit_->setMaxLength(faceton::kPresetNameMax);
    edit_->selectAll();
    layout->addWidget(edit_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    buttons->addButton("&Abbruch", QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString CPresetNameDlg::Name() const
{
    return edit_->text();
}

// Cancelling gives nullopt, which differs from accepting an empty field: that returns an empty
// string, and the caller has to deal with it.
std::optional<std::string> CPresetNamePrompter::AskText(const faceton::TextRequest& request)
{
    CPresetNameDlg dialog(QString::fromStdString(request.initial), parent_);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Name().toStdString();
}
