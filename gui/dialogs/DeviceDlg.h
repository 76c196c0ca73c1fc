#pragma once
// "Audio I/O Geräteauswahl": which sound-card input records and which output plays. The new
// numbers apply the next time a device is opened.

#include <QDialog>

class QComboBox;

namespace faceton {
class AudioService;
struct Services;
}

class CDeviceDlg : public QDialog {
    Q_OBJECT
public:
    CDeviceDlg(faceton::AudioService& audio, faceton::Services& services, QWidget* parent = nullptr);

    QComboBox* InputList() const { return input_; }
    QComboBox* OutputList() const { return output_; }

    void accept() override;

private:
    faceton::Services& services_;
    QComboBox* input_;
    QComboBox* output_;
};

// The device number a list stores: its entry, or all bits set (-1) for a list without a selection.
int32_t DeviceIdOfList(const QComboBox& list);
