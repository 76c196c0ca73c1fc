/*
 * Records from the input device into a temporary wave file and then renames it to the name the
 * user picks. The transport state in the context steers the dialog: the buttons switch on it, and
 * pausing or resuming a take changes only that state while the device stays open. Begin() opens a
 * take, Started() locks the format controls and starts the timers, and OnStop() undoes that and
 * adds up the recorded time. recordedMs_ decides whether the next Record continues the file or
 * begins it anew. Until OnSave() clears recordPath_, closing the dialog offers to discard the
 * file.
 */
#include "gui/dialogs/RecordDlg.h"

#include <cmath>
#include <filesystem>

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/audio/AudioDevice.h"
#include "core/platform/Prompter.h"
#include "core/platform/Services.h"
#include "core/platform/SettingsKeys.h"
#include "core/platform/SettingsStore.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/DiskSpace.h"
#include "core/wave/FileNames.h"

namespace settings = faceton::settings;
using faceton::TransportState;

namespace {

constexpr double kMeterFull = faceton::kRecordFullScale;
constexpr int kMeterTickMs = 40;
constexpr int kClockTickMs = 1000;
constexpr uint32_t kClipHoldMs = 3000;
// A peak must be above this, not equal to it, to light the clip lamp; the margin of ten also
// catches peaks that stop just short of full scale.
constexpr int32_t kClipLevel = faceton::kRecordFullScale - 10;
constexpr const char* kFormatChangeQuestion
    = "Beim Ändern des Aufnahmeformates werden die bisherigen Aufnahmen gelöscht. Soll fortgefahren werden? ";
constexpr const char* kDiscardQuestion = "Neue Aufnahme verwerfen?";
constexpr const char* kRenameFailed
    = "Could not rename temporary file to the new name. Filenames must be on the same disk drive.";

// Held peaks fall by this factor per tick when the new peak is below them.
double HeldDecay() { return std::pow(0.38, 4096.0 / (44100.0 * 13.0)); }

// Minutes are not carried into hours: 3725 seconds gives 62:05.
QString MinutesSeconds(uint64_t seconds)
{
    return QString::asprintf("%02d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

QPushButton* TransportButton(const QString& text, QStyle::StandardPixmap icon, QWidget* parent)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), text, parent);
    button->setAutoDefault(false);
    return button;
}

} // namespace

CRecordMeter::CRecordMeter(faceton::Clock& clock, QWidget* parent)
    : QWidget(parent)
    , clock_(clock)
{
    setMinimumSize(sizeHint());
}

void CRecordMeter::Tick(faceton::BlockPeaks peaks)
{
    const int32_t values[2] = {peaks.left, peaks.right};
    for (int ch = 0; ch < 2; ++ch) {
        peak_[ch] = values[ch];
        // A lower peak lets the held mark sink by a factor of about 0.993 per tick; an equal or
        // higher one takes its place at once.
        if (values[ch] < held_[ch])
            held_[ch] *= HeldDecay();
        else
            held_[ch] = values[ch];
        // Each further clip pushes the deadline out again, so the lamp holds for three seconds
        // from the last one.
        if (values[ch] > kClipLevel)
            clipUntil_[ch] = clock_.TickCount() + kClipHoldMs;
    }
    update();
}

// Compares through the signed difference, so it still works when a 32-bit tick count wraps around:
// a deadline of 5 seen from 0xFFFFFFF0 is 21 ms ahead, although it is the smaller number.
bool CRecordMeter::ClipLit(int channel) const
{
    return static_cast<int32_t>(clipUntil_[channel] - clock_.TickCount()) > 0;
}

void CRecordMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int top = 22;
    const int barHeight = height() - top - 18;
    const int barWidth = 24;
    const int scaleWidth = 30;
    p.setPen(palette().color(QPalette::WindowText));
    // The scale: levels at tenths of the bar, "0" at the top.
    for (int k = 0; k <= 10; ++k) {
        const int y = top + barHeight - barHeight * k / 10;
        QString label = QStringLiteral("0");
        if (k < 10) {
            // The bar is linear but its labels are in dB, so their values are unevenly spaced: k =
            // 5 sits at half height and reads -6. The small offset keeps the logarithm finite at k
            // = 0, where the label comes out as -50.
            const double v = kMeterFull * 0.003162355322244007 + k * kMeterFull / 10;
            label = QString::asprintf("%2.0f", 20 * std::log10(v / kMeterFull));
        }
        p.drawText(QRect(0, y - 7, scaleWidth - 4, 14), Qt::AlignRight | Qt::AlignVCenter, label);
        p.drawLine(scaleWidth - 3, y, scaleWidth, y);
    }
    for (int ch = 0; ch < 2; ++ch) {
        const int x = scaleWidth + 4 + ch * (barWidth + 12);
        const QRect bar(x, top, barWidth, barHeight);
        p.fillRect(bar, QColor(0, 60, 0));
        // Clamped to the bar, so a peak beyond full scale cannot draw outside it; half of full
        // scale lights half the height.
        const int lit = static_cast<int>(barHeight * std::min(1.0, peak_[ch] / kMeterFull));
        // The gradient spans the whole bar, not the lit part, so a given height keeps its colour
        // at any level.
        QLinearGradient green(bar.bottomLeft(), bar.topLeft());
        green.setColorAt(0, QColor(0, 200, 0));
        green.setColorAt(0.8, QColor(220, 220, 0));
        green.setColorAt(1, QColor(230, 0, 0));
        p.fillRect(QRect(x, top + barHeight - lit, barWidth, lit), green);
        const int heldY = top + barHeight - static_cast<int>(barHeight * std::min(1.0, held_[ch] / kMeterFull));
        p.setPen(Qt::white);
        p.drawLine(x, heldY, x + barWidth - 1, heldY);
        p.setPen(Qt::black);
        p.setBrush(ClipLit(ch) ? Qt::red : Qt::white);
        p.drawEllipse(QRect(x + barWidth / 2 - 6, 4, 12, 12));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(x, top + barHeight + 2, barWidth, 16), Qt::AlignCenter, ch == 0 ? "L" : "R");
    }
}

CRecordDlg::CRecordDlg(RecordDlgContext context, QWidget* parent)
    : QDialog(parent)
    , c_(std::move(context))
{
    setWindowTitle(QString::fromUtf8("Datei aufnehmen"));
    faceton::CSettingsStore& store = c_.services.settings;
    choices_.customRate = store.GetProfileInt(settings::kCustomRate);
    choices_.rateChoice = store.GetProfileInt(settings::kRecordRate);
    // The stored value is the button index, not a stereo flag: 0 is Stereo and 1 is Mono. Any
    // other number counts as Mono, which keeps channelsChoice a valid index into channels_.
    choices_.channelsChoice = store.GetProfileInt(settings::kRecordStereo) != 0 ? 1 : 0;
    choices_.bits = store.GetProfileInt(settings::kRecordBits);

    record_ = TransportButton("&Record", QStyle::SP_DialogYesButton, this);
    preview_ = TransportButton("&Preview", QStyle::SP_MediaPause, this);
    stop_ = TransportButton("Stop", QStyle::SP_MediaStop, this);
    save_ = new QPushButton(QString::fromUtf8("&Speichern"), this);
    save_->setDefault(true);
    save_->setEnabled(false);
    auto* close = new QPushButton(QString::fromUtf8("S&chließen"), this);
    close->setAutoDefault(false);

    auto* format = new QGroupBox(QString::fromUtf8("Format"), this);
    auto* formatGrid = new QGridLayout(format);
    const char* channelTexts[] = {"Stereo", "Mono"};
    for (int i = 0; i < 2; ++i) {
        channels_[i] = new QRadioButton(channelTexts[i], format);
        formatGrid->addWidget(channels_[i], i, 0);
    }
    const char* rateTexts[] = {"48kHz", "44.10kHz", "22.05kHz", "11.025kHz"};
    for (int i = 0; i < 4; ++i) {
        rates_[i] = new QRadioButton(rateTexts[i], format);
        formatGrid->addWidget(rates_[i], i, 1);
    }
    // Two separate groups are needed because all six radio buttons share the group box as parent
    // and would otherwise exclude one another. The ids are the indexes into channels_ and rates_.
    auto* channelGroup = new QButtonGroup(this);
    auto* rateGroup = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i)
        channelGroup->addButton(channels_[i], i);
    for (int i = 0; i < 4; ++i)
        rateGroup->addButton(rates_[i], i);
    bits_ = new QComboBox(format);
    bits_->addItems({"8 Bit", "16 Bit"});
    formatGrid->addWidget(bits_, 2, 0);
    device_ = new QComboBox(this);
    for (uint32_t id = 0; id < c_.audio.InputCount(); ++id)
        device_->addItem(QString::fromStdString(c_.audio.InputName(id)));
    const int32_t devIn = c_.services.app.devIn;
    // A stored device that is no longer present leaves the list without a selection; the setting
    // itself is not changed.
    device_->setCurrentIndex(devIn >= 0 && devIn < device_->count() ? devIn : -1);

    meter_ = new CRecordMeter(c_.services.clock, this);
    state_ = new QLabel(this);
    state_->setAlignment(Qt::AlignCenter);
    state_->setAutoFillBackground(true);
    state_->setFrameStyle(QFrame::Box | QFrame::Plain);
    time_ = new QLabel(QStringLiteral("00:00.00"), this);
    QFont big = time_->font();
    big.setPointSize(big.pointSize() * 2);
    time_->setFont(big);
    time_->setAlignment(Qt::AlignCenter);
    free_ = new QLabel(QStringLiteral("frei"), this);
    available_ = new QLabel(this);
    freeBar_ = new QProgressBar(this);
    freeBar_->setRange(0, 100);

    auto* buttons = new QGridLayout;
    buttons->addWidget(record_, 0, 0);
    buttons->addWidget(preview_, 0, 1);
    buttons->addWidget(stop_, 0, 2);
    buttons->addWidget(new QLabel("Pause", this), 1, 1, Qt::AlignHCenter);
    auto* left = new QVBoxLayout;
    left->addLayout(buttons);
    left->addWidget(state_);
    left->addWidget(time_);
    left->addWidget(format);
    left->addWidget(device_);
    left->addWidget(free_);
    left->addWidget(available_);
    left->addWidget(freeBar_);
    auto* right = new QVBoxLayout;
    right->addWidget(meter_, 1);
    right->addWidget(save_);
    right->addWidget(close);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);

    channels_[choices_.channelsChoice]->setChecked(true);
    // A stored choice outside 0 to 3 checks no button; ShowFreeSpace then reckons with customRate.
    if (choices_.rateChoice >= 0 && choices_.rateChoice < 4)
        rates_[choices_.rateChoice]->setChecked(true);
    bits_->setCurrentIndex(choices_.bits == 8 ? 0 : choices_.bits == 16 ? 1 : -1);

    connect(record_, &QPushButton::clicked, this, &CRecordDlg::OnRecord);
    connect(preview_, &QPushButton::clicked, this, &CRecordDlg::OnPreview);
    connect(stop_, &QPushButton::clicked, this, &CRecordDlg::OnStop);
    connect(save_, &QPushButton::clicked, this, &CRecordDlg::OnSave);
    connect(close, &QPushButton::clicked, this, &CRecordDlg::reject);
    // Qt has already checked the clicked button when this runs, so the last line puts the check
    // back on the old choice if the change was refused. idClicked comes from clicks, not from
    // setChecked, so that line does not call this again.
    connect(channelGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (id != choices_.channelsChoice && AcceptFormatChange()) {
            choices_.channelsChoice = id;
            ShowFreeSpace();
        }
        channels_[choices_.channelsChoice]->setChecked(true);
    });
    connect(rateGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (id != choices_.rateChoice && AcceptFormatChange()) {
            choices_.rateChoice = id;
            ShowFreeSpace();
        }
        if (choices_.rateChoice >= 0 && choices_.rateChoice < 4)
            rates_[choices_.rateChoice]->setChecked(true);
    });
    connect(bits_, &QComboBox::activated, this, [this](int index) {
        const int bits = index == 0 ? 8 : 16;
        if (bits != choices_.bits && AcceptFormatChange())
            choices_.bits = bits;
        bits_->setCurrentIndex(choices_.bits == 8 ? 0 : choices_.bits == 16 ? 1 : -1);
    });
    // The device is changed and stored at once, without waiting for Save.
    connect(device_, &QComboBox::activated, this, [this](int index) {
        c_.services.app.devIn = index;
        (void)c_.services.settings.WriteProfileInt(settings::kDevIn, index);
    });
    connect(&meterTimer_, &QTimer::timeout, this, [this] { meter_->Tick(c_.engine.Peaks()); });
    connect(&clockTimer_, &QTimer::timeout, this, &CRecordDlg::OnClockTick);
    ShowState();
    ShowFreeSpace();
}

CRecordDlg::~CRecordDlg()
{
    // The window goes away only through Save or Close, which stopped the take; this guards an
    // application that quits with the dialog open, so the device never calls a dead window.
    if (c_.engine.IsOpen())
        c_.engine.StopRecording();
    if (c_.state == TransportState::Recording || c_.state == TransportState::RecordPaused)
        c_.state = TransportState::Stopped;
}

faceton::RecordChoices CRecordDlg::Choices() const { return choices_; }

// Opens a take and returns true only when the engine has started. create asks for a new file;
// false continues the one at recordPath_. The device is checked first, so no temporary name is
// made without one.
bool CRecordDlg::Begin(bool create)
{
    if (!c_.engine.CheckInputDevice())
        return false;
    // The same temporary name serves until the file is saved or discarded; that is what lets a
    // later take continue it.
    if (recordPath_.empty()) {
        recordPath_ = faceton::MakeTempWaveName(c_.services.app.tempPath, &c_.services.prompter);
        if (recordPath_.empty())
            return false;
    }
    faceton::WaveFormat format {};
    int32_t fullScale = faceton::kStartFullScale;
    const int refused = c_.engine.BuildRecordFormat(Choices(), format, true, fullScale);
    // This callback may be empty, and it is told the full scale even if the format was refused.
    // stopPlayback, pausePlayback and openDocument are called without such a test, so the caller
    // must provide them.
    if (c_.setFullScale)
        c_.setFullScale(fullScale);
    if (refused != 0)
        return false;
    bytesPerSecond_ = format.avgBytesPerSec;
    return c_.engine.StartRecording(recordPath_, format, create) == 0;
}

void CRecordDlg::Started(TransportState state)
{
    c_.state = state;
    // The format was fixed when the take was opened, so its controls stay locked until OnStop()
    // frees them.
    EnableFormatControls(false);
    save_->setEnabled(false);
    meterTimer_.start(kMeterTickMs);
    clockTimer_.start(kClockTickMs);
    ShowState();
}

void CRecordDlg::OnRecord()
{
    switch (c_.state) {
    case TransportState::Stopped:
        // Continues the file only if something was recorded and its time still counts; after
        // OnRewind or an accepted format change recordedMs_ is 0 and the file is begun anew.
        if (!Begin(!(recorded_ && recordedMs_ != 0)))
            return;
        recorded_ = true;
        Started(TransportState::Recording);
        record_->setText("Stop");
        break;
    case TransportState::RecordPaused:
        // The device is already open from OnPreview or an earlier Record, so resuming needs no
        // call to the engine.
        c_.state = TransportState::Recording;
        recorded_ = true;
        break;
    case TransportState::Playing: c_.stopPlayback(); break;
    case TransportState::PlayPaused:
        StopTimers();
        c_.engine.StopRecording();
        c_.state = TransportState::Stopped;
        break;
    default: break;
    }
    ShowState();
}

void CRecordDlg::OnPreview()
{
    // From Stopped this opens the device in the paused state, so the meter runs before recording
    // starts. recorded_ is left to OnRecord, so Save stays disabled after a preview alone.
    switch (c_.state) {
    case TransportState::Stopped:
        if (Begin(true))
            Started(TransportState::RecordPaused);
        break;
    case TransportState::Playing: c_.pausePlayback(); break;
    case TransportState::Recording: c_.state = TransportState::RecordPaused; break;
    default: break;
    }
    ShowState();
}

void CRecordDlg::OnStop()
{
    if (c_.state == TransportState::Playing || c_.state == TransportState::PlayPaused) {
        c_.stopPlayback();
        return;
    }
    // Read while the recording is still open, before StopRecording ends it. A sum above 0 makes
    // the next Record continue the file.
    recordedMs_ += c_.engine.GetRecordPosition();
    c_.engine.StopRecording();
    if (c_.state == TransportState::RecordPlaying)
        c_.stopPlayback();
    StopTimers();
    c_.state = TransportState::Stopped;
    EnableFormatControls(true);
    save_->setEnabled(recorded_);
    record_->setText("Re-Record");
    ShowTime(c_.engine.RecordPosition());
    ShowFreeSpace();
    ShowState();
}

// Goes back to the start: with recordedMs_ at 0 the next Record begins the file anew. The file
// itself is not touched here.
void CRecordDlg::OnRewind()
{
    if (c_.state != TransportState::Stopped)
        return;
    recordedMs_ = 0;
    c_.engine.SetRecordPosition(0);
    time_->setText("00:00");
}

void CRecordDlg::OnFastForward()
{
    if (c_.state != TransportState::Stopped || !recorded_)
        return;
    // The end position is taken from the file itself, so a take that was rewound can be continued.
    faceton::WaveInfo info;
    if (faceton::CWaveFile::GetWaveInfo(recordPath_, info, &c_.services.prompter) != 0)
        return;
    // The bytes are turned into milliseconds below, widened to 64 bits because 32 would overflow
    // beyond 4,294,967 bytes: 882,000 bytes at 176,400 per second give 5000.
    c_.engine.SetRecordPosition(info.dataBytes);
    // The next Record appends, so the takes count as recorded time again.
    recordedMs_ = bytesPerSecond_ ? static_cast<uint32_t>(uint64_t(info.dataBytes) * 1000 / bytesPerSecond_) : 0;
    ShowTime(info.dataBytes);
}

void CRecordDlg::OnSave()
{
    StopTimers();
    if (c_.engine.IsOpen())
        OnStop();
    faceton::FileDialogRequest request;
    request.defaultExtension = "wav";
    request.filter = "Wave File (*.wav)|*.wav|All files (*.*)|*.*||";
    request.initialName = recordPath_;
    const std::optional<std::string> chosen = c_.services.prompter.AskSaveFileName(request);
    // Cancel keeps the dialog open with the stopped take, which can still be saved.
    if (!chosen)
        return;
    namespace fs = std::filesystem;
    // Keeping the temporary name means there is nothing to rename. The comparison ignores case, so
    // the same path in other letters is not mistaken for a different file that would be
    // overwritten.
    if (QString::fromStdString(*chosen).compare(QString::fromStdString(recordPath_), Qt::CaseInsensitive) != 0) {
        std::error_code error;
        if (fs::exists(*chosen, error)) {
            if (c_.services.prompter.AskYesNo("The file " + *chosen + " already exists, Do you want to overwrite it?",
                    "File Replace", faceton::MsgIcon::Question, faceton::MsgAnswer::No)
                != faceton::MsgAnswer::Yes)
                return;
            fs::remove(*chosen, error);
        }
        // A plain rename: the take is never copied, so a failure leaves it whole under its
        // temporary name.
        fs::rename(recordPath_, *chosen, error);
        if (error) {
            c_.services.prompter.ShowMessage(kRenameFailed, "Error", faceton::MsgIcon::Error);
            return;
        }
    }
    (void)c_.services.settings.WriteProfileString(settings::kLastPath, *chosen);
    // From here the file belongs to the user: with recordPath_ empty, reject() would neither ask
    // about it nor delete it.
    recordPath_.clear();
    StoreFormat(false);
    (void)c_.openDocument(*chosen);
    done(QDialog::Accepted);
}

void CRecordDlg::reject()
{
    // A running take is stopped before the question, so answering No leaves the dialog open with
    // the take stopped but kept.
    if (c_.engine.IsOpen() || c_.state != TransportState::Stopped)
        OnStop();
    if (!recordPath_.empty()) {
        if (c_.services.prompter.AskYesNo(kDiscardQuestion, "") == faceton::MsgAnswer::No)
            return;
        // With an error code, a file that cannot be deleted does not throw, and the dialog closes
        // anyway.
        std::error_code error;
        std::filesystem::remove(recordPath_, error);
        recordPath_.clear();
    }
    StoreFormat(true);
    QDialog::reject();
}

void CRecordDlg::EnableFormatControls(bool enable)
{
    for (QRadioButton* button : channels_)
        button->setEnabled(enable);
    for (QRadioButton* button : rates_)
        button->setEnabled(enable);
    bits_->setEnabled(enable);
    device_->setEnabled(enable);
}

// Shows whole seconds, and 00:00 as long as no take has set bytesPerSecond_. At 176,400 bytes per
// second, 441,000 bytes show 00:02.
void CRecordDlg::ShowTime(uint32_t bytes)
{
    time_->setText(MinutesSeconds(bytesPerSecond_ ? bytes / bytesPerSecond_ : 0));
}

void CRecordDlg::ShowFreeSpace()
{
    std::string text;
    const int64_t freeBytes = faceton::GetFreeDiskSpace(c_.services.app.tempPath, &text);
    free_->setText(QString::fromStdString(text));
    // The current choices' rate, without asking the device.
    static constexpr uint32_t kRates[] = {48000, 44100, 22050, 11025};
    const uint32_t rate = choices_.rateChoice >= 0 && choices_.rateChoice < 4 ? kRates[choices_.rateChoice]
                                                                             : static_cast<uint32_t>(choices_.customRate);
    // Channel choice 0 is stereo. At 44.1 kHz, stereo and 16 bits this is 44100 * 2 * 2 = 176,400
    // bytes, so 1,058,400,000 free bytes show 100:00.
    const uint32_t perSecond = rate * (choices_.channelsChoice == 0 ? 2 : 1) * (choices_.bits / 8);
    const uint64_t seconds = perSecond && freeBytes > 0 ? static_cast<uint64_t>(freeBytes) / perSecond : 0;
    available_->setText(MinutesSeconds(seconds) + " min:sec");
    std::error_code error;
    const auto space = std::filesystem::space(c_.services.app.tempPath, error);
    // Whole percent of the disk that is free; a failed query shows 0.
    freeBar_->setValue(!error && space.capacity > 0 && freeBytes > 0
            ? static_cast<int>(static_cast<uint64_t>(freeBytes) * 100 / space.capacity)
            : 0);
}

void CRecordDlg::ShowState()
{
    QString text = "Stopped";
    QColor colour(192, 192, 192);
    // States without a case of their own, PlayPaused among them, show the grey Stopped.
    switch (c_.state) {
    case TransportState::Playing: text = "Play"; colour = Qt::blue; break;
    case TransportState::RecordPaused: text = "Rec Pause"; colour = Qt::green; break;
    case TransportState::Recording: text = "Recording"; colour = Qt::red; break;
    case TransportState::RecordPlaying: text = "Record/Play"; colour = Qt::red; break;
    default: break;
    }
    state_->setText(text);
    QPalette palette = state_->palette();
    palette.setColor(QPalette::Window, colour);
    state_->setPalette(palette);
}

QString CRecordDlg::TimeText() const { return time_->text(); }
QString CRecordDlg::StateText() const { return state_->text(); }

void CRecordDlg::StopTimers()
{
    meterTimer_.stop();
    clockTimer_.stop();
}

// Callers may change choices_ only when this returns true. With nothing recorded it agrees without
// asking. After Yes in the stopped state it resets time and position but leaves the file, which
// the next Record begins anew because recordedMs_ is 0.
bool CRecordDlg::AcceptFormatChange()
{
    if (!recorded_ || recordedMs_ == 0)
        return true;
    if (c_.services.prompter.AskYesNo(kFormatChangeQuestion, "") != faceton::MsgAnswer::Yes)
        return false;
    if (c_.state == TransportState::Stopped) {
        recordedMs_ = 0;
        c_.engine.SetRecordPosition(0);
        time_->setText("00:00");
    }
    return true;
}

void CRecordDlg::StoreFormat(bool withBits)
{
    faceton::CSettingsStore& store = c_.services.settings;
    (void)store.WriteProfileInt(settings::kCustomRate, choices_.customRate);
    (void)store.WriteProfileInt(settings::kRecordRate, choices_.rateChoice);
    (void)store.WriteProfileInt(settings::kRecordStereo, choices_.channelsChoice);
    if (withBits)
        (void)store.WriteProfileInt(settings::kRecordBits, choices_.bits);
}

// The clock display stands still while paused, though the timer ticks on. OnStop() halts this
// timer, so the clean-up after a failed take runs once.
void CRecordDlg::OnClockTick()
{
    if (c_.state == TransportState::Recording)
        ShowTime(c_.engine.RecordPosition());
    // A take ended by a full disk or a vanished device: the engine has closed the file.
    if (c_.engine.TakeEndedByFailure() && !c_.engine.IsOpen() && c_.state == TransportState::Stopped)
        OnStop();
}
