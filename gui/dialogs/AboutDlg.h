#pragma once
// "Über Faceton": name, version, installed memory and the free space of the temporary folder.

#include <string>

#include <QDialog>

class AboutDlg : public QDialog {
    Q_OBJECT
public:
    AboutDlg(const std::string& tempPath, QWidget* parent = nullptr);
};

// Installed physical memory in units of 1024 bytes, as "%lu kB".
QString PhysicalMemoryText();
