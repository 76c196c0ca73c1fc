/*
 * Lets the user pick the input and output sound device. The constructor fills one list per
 * direction from the audio service and preselects the numbers held in the application settings;
 * nothing changes until OK. accept() then turns each list's row back into a device number, sets it
 * in the running settings and writes the same number to the settings store. Cancel leaves both as
 * they were.
 */
#include "gui/dialogs/DeviceDlg.h"

#include <functional>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/audio/AudioDevice.h"
#include "core/platform/Services.h"
#include "core/platform/SettingsKeys.h"
#include "core/platform/SettingsStore.h"

namespace {

// A stored number beyond the devices present selects nothing, so "OK" then stores -1.
QComboBox* MakeList(uint32_t count, const std::function<std::string(uint32_t)>& nameOf, int32_t current,
    const char* title, QVBoxLayout* layout, QWidget* parent)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    auto* list = new QComboBox(group);
    // One row per id, in order and with none left out, so a row index is the device number that
    // DeviceIdOfList reads back.
    for (uint32_t id = 0; id < count; ++id)
        list->addItem(QString::fromStdString(nameOf(id)));
    list->setCurrentIndex(current >= 0 && static_cast<uint32_t>(current) < count ? current : -1);
    list->setMinimumWidth(260);
    auto* box = new QVBoxLayout(group);
    box->addWidget(list);
    layout->addWidget(group);
    return list;
}

} // namespace

int32_t DeviceIdOfList(const QComboBox& list) { return list.currentIndex() < 0 ? -1 : list.currentIndex(); }

CDeviceDlg::CDeviceDlg(faceton::AudioService& audio, faceton::Services& services, QWidget* parent)
    : QDialog(parent)
    , services_(services)
{
    setWindowTitle(QString::fromUtf8("Audio I/O Geräteauswahl"));
    auto* layout = new QVBoxLayout(this);
    input_ = MakeList(audio.InputCount(), [&audio](uint32_t id) { return audio.InputName(id); },
        services.app.devIn, "Aufnahmegerät", layout, this);
    output_ = MakeList(audio.OutputCount(), [&audio](uint32_t id) { return audio.OutputName(id); },
        services.app.devOut, "Wiedergabegerät", layout, this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Abbruch"), QDialogButtonBox::RejectRole);
    // accept is virtual, so this connection runs the override below, which stores the choice
    // before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CDeviceDlg::accept()
{
    namespace settings = faceton::settings;
    // The store is written from the values just set here, so both get the same numbers; the result
    // of the write is ignored and the dialog closes anyway.
    services_.app.devIn = DeviceIdOfList(*input_);
    services_.app.devOut = DeviceIdOfList(*output_);
    (void)services_.settings.WriteProfileInt(settings::kDevIn, services_.app.devIn);
    (void)services_.settings.WriteProfileInt(settings::kDevOut, services_.app.devOut);
    QDialog::accept();
}
