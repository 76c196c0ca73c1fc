#pragma once
// "Datei Information": name, folder, size, length, format and modification time of a wave file.

#include <string>
#include <utility>
#include <vector>

#include <QDialog>

class FileInfoDlg : public QDialog {
    Q_OBJECT
public:
    FileInfoDlg(const std::vector<std::pair<std::string, std::string>>& rows, QWidget* parent = nullptr);
};
