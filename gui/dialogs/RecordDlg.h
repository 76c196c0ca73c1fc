#pragma once
// "Datei aufnehmen": records from the input device into a temporary wave file, takes appended,
// with level meters, the recorded time and the free space; saves the take as a new source.

#include <functional>
#include <string>

#include <QDialog>
#include <QTimer>

#include "core/audio/BlockPeaks.h"
#include "core/audio/RecordEngine.h"
#include "core/audio/TransportState.h"
#include "core/platform/Clock.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace faceton {
class AudioService;
struct Services;
}

// Two peak bars with held-peak lines, clip lights and a dB scale.
class CRecordMeter : public QWidget {
public:
    CRecordMeter(faceton::Clock& clock, QWidget* parent = nullptr);
    // One 40 ms tick with the last peaks.
    void Tick(faceton::BlockPeaks peaks);
    double Held(int channel) const { return held_[channel]; }
    bool ClipLit(int channel) const;

    QSize sizeHint() const override { return {150, 180}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    faceton::Clock& clock_;
    int32_t peak_[2] {};
    double held_[2] {};
    uint32_t clipUntil_[2] {};
};

// What the dialog needs of the application.
struct RecordDlgContext {
    faceton::Services& services;
    faceton::AudioService& audio;
    faceton::RecordEngine& engine;
    faceton::TransportState& state;
    std::function<bool(const std::string&)> openDocument;
    std::function<void()> stopPlayback;
    std::function<void()> pausePlayback;
    // The level meters' full scale, which a recording format sets for the whole program.
    std::function<void(int32_t)> setFullScale;
};

class CRecordDlg : public QDialog {
    Q_OBJECT
public:
    CRecordDlg(RecordDlgContext context, QWidget* parent = nullptr);
    ~CRecordDlg() override;

    // The transport's commands while the dialog is open.
    void OnRecord();
    void OnPreview();
    void OnStop();
    void OnRewind();
    void OnFastForward();
    void OnSave();

    const std::string& RecordPath() const { return recordPath_; }
    QString TimeText() const;
    QString StateText() const;
    QPushButton* RecordButton() const { return record_; }
    QPushButton* SaveButton() const { return save_; }
    QComboBox* BitsList() const { return bits_; }
    QRadioButton* RateButton(int choice) const { return rates_[choice]; }
    QRadioButton* ChannelButton(int choice) const { return channels_[choice]; }
    QLabel* FreeLabel() const { return free_; }
    QLabel* AvailableLabel() const { return available_; }
    CRecordMeter* Meter() const { return meter_; }

    void reject() override;

private:
    faceton::RecordChoices Choices() const;
    // Checks, names the file, builds the format and starts; false when refused (shown).
    bool Begin(bool create);
    void Started(faceton::TransportState state);
    void EnableFormatControls(bool enable);
    void ShowTime(uint32_t bytes);
    void ShowFreeSpace();
    void ShowState();
    void StopTimers();
    // A format control was changed: asks before the takes are given up; false keeps the old choice.
    bool AcceptFormatChange();
    void StoreFormat(bool withBits);
    void OnClockTick();

    RecordDlgContext c_;
    std::string recordPath_;
    uint32_t bytesPerSecond_ = 44100;
    bool recorded_ = false;
    uint32_t recordedMs_ = 0;
    faceton::RecordChoices choices_;
    QPushButton* record_;
    QPushButton* preview_;
    QPushButton* stop_;
    QPushButton* save_;
    QRadioButton* channels_[2];
    QRadioButton* rates_[4];
    QComboBox* bits_;
    QComboBox* device_;
    CRecordMeter* meter_;
    QLabel* state_;
    QLabel* time_;
    QLabel* free_;
    QLabel* available_;
    QProgressBar* freeBar_;
    QTimer meterTimer_;
    QTimer clockTimer_;
};
