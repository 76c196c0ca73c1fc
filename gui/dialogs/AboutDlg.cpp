/*
 * Fills the about box once, in the constructor: the memory size comes from sysconf and the free
 * space, as ready text, from GetFreeDiskSpace for the given folder. The figures do not change
 * while the box is open.
 */
#include "gui/dialogs/AboutDlg.h"

#include <unistd.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/wave/DiskSpace.h"
#include "gui/app/Pictures.h"

QString PhysicalMemoryText()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // Dividing before multiplying keeps the product small where long has 32 bits: 4194304 pages of
    // 4096 bytes give 4096 * 4096 = 16777216 kB. A remainder below 1024 pages is lost. sysconf
    // returns -1 on failure, which ends as 0 kB.
    const unsigned long kb
        = pages > 0 && pageSize > 0 ? static_cast<unsigned long>(pages) / 1024UL * static_cast<unsigned long>(pageSize)
                                    : 0UL;
    return QStringLiteral("%1 kB").arg(kb);
}

AboutDlg::AboutDlg(const std::string& tempPath, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Über Faceton");
    auto* top = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(ProgramIcon().pixmap(48, 48));
    auto* name = new QLabel("<b>Faceton</b> Version 1.0<br>Restaurieren und Bearbeiten von Aufnahmen", this);
    head->addWidget(picture);
    head->addWidget(name, 1);
    top->addLayout(head);
    std::string freeText;
    faceton::GetFreeDiskSpace(tempPath, &freeText);
    auto* form = new QFormLayout;
    form->addRow("System RAM:", new QLabel(PhysicalMemoryText(), this));
    form->addRow("Freier Festplattenplatz:", new QLabel(QString::fromStdString(freeText), this));
    top->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    top->addWidget(buttons);
}
