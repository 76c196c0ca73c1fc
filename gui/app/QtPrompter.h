#pragma once
// The prompter of the window: message boxes and file dialogs with the program's texts.

#include <QString>
#include <QStringList>

#include "core/platform/Prompter.h"

class QWidget;

// The program title every message without a caption of its own carries.
inline constexpr const char* kProgramTitle = "Faceton";

// "Wave File (*.wav)|*.wav|All files (*.*)|*.*||" as the list of name filters a file dialog
// takes: "Wave File (*.wav)", "All files (*)".
QStringList ConvertFileFilter(const std::string& filter);

class QtPrompter : public faceton::Prompter {
public:
    // parent: the window the boxes are modal to; may change later (SetParent).
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) { }
    void SetParent(QWidget* parent) { parent_ = parent; }

    faceton::MsgAnswer Message(const faceton::MessageRequest& request) override;
    std::vector<std::string> AskOpenFileNames(const faceton::FileDialogRequest& request) override;
    std::optional<std::string> AskSaveFileName(const faceton::FileDialogRequest& request) override;
    std::optional<std::string> AskText(const faceton::TextRequest& request) override;

private:
    QWidget* parent_;
};

// The folder a file dialog opens in: the current folder, which GoToLastFolder has set.
QString DialogStartPath(const std::string& initialName);
