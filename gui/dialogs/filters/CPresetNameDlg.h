#pragma once
// The modal question for the name of a new preset, and a prompter that asks it for the preset
// list while every other message goes to the program's own prompter.

#include <QDialog>

#include "core/platform/Prompter.h"

class QLineEdit;

class CPresetNameDlg : public QDialog {
    Q_OBJECT
public:
    CPresetNameDlg(const QString& initialName, QWidget* parent);
    QString Name() const;
    QLineEdit* NameEdit() const { return edit_; }

private:
    QLineEdit* edit_;
};

class CPresetNamePrompter : public faceton::Prompter {
public:
    CPresetNamePrompter(faceton::Prompter& messages, QWidget* dialogParent)
        : messages_(messages)
        , parent_(dialogParent)
    {
    }

    faceton::MsgAnswer Message(const faceton::MessageRequest& request) override
    {
        return messages_.Message(request);
    }
    std::vector<std::string> AskOpenFileNames(const faceton::FileDialogRequest& request) override
    {
        return messages_.AskOpenFileNames(request);
    }
    std::optional<std::string> AskSaveFileName(const faceton::FileDialogRequest& request) override
    {
        return messages_.AskSaveFileName(request);
    }
    // The preset name, asked with CPresetNameDlg.
    std::optional<std::string> AskText(const faceton::TextRequest& request) override;

private:
    faceton::Prompter& messages_;
    QWidget* parent_;
};
