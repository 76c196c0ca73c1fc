/*
 * Holds one noise profile and sees that a denoise filter gets it. The profile is replaced either
 * by a sampling run, whose capture filter is read in OnNoiseSampleDone, or by a saved profile in
 * LoadProfile; both fill a local profile first, so a failure leaves the old one in place.
 * SetFilter hands the profile to a new denoise filter, and Process refuses to start without one.
 */
#include "gui/dialogs/filters/CDenoiseDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/filters/FilterMessages.h"
#include "core/filters/restore/CDenoiseFilter.h"
#include "core/filters/restore/CNoiseSampleCapture.h"
#include "core/platform/Services.h"
#include "gui/dialogs/filters/CRunStatusDlg.h"
#include "gui/dialogs/filters/FilterTypeIds.h"

namespace {

enum Param {
    kReduction = faceton::kDenoiseReduction,
    kFftIndex = faceton::kDenoiseFftIndex,
    kSmoothing = faceton::kDenoiseSmoothing,
    kFloor = faceton::kDenoiseFloor,
    kNoiseOffset = faceton::kDenoiseNoiseOffset,
};

constexpr const char* kBusy
    = "Kann diese Funktion nicht ausführen, solange die Datei abgespielt oder bearbeitet wird. Bitte stoppen "
      "Sie den Abspiel- oder Bearbeitungsvorgang und versuchen Sie es erneut."; // 336
// The section the saved noise profiles live in (with their curves beside it).
constexpr const char* kProfileSection = "HissfilterSet";

// An index outside the limits of the parameter table becomes the table's default. The row is
// fetched by position, so the row of the FFT index has to stand at place kFftIndex in the table.
int ValidFftIndex(int32_t index)
{
    const faceton::FilterParamRow& row = faceton::CDenoiseFilter::Params()[kFftIndex];
    return index >= row.minValue && index <= row.maxValue ? index : row.defaultValue;
}

} // namespace

CDenoiseDlg::CDenoiseDlg(FilterDialogHost& host, QWidget* parent)
    : CFilterDlg(host, filter_type::kDenoise, parent)
{
    setObjectName("CDenoiseDlg");
    setWindowTitle("Denoise");
    auto* row = new QHBoxLayout(ControlArea());
    auto* grid = new QGridLayout;
    AddPair(grid, 0, "Reduktion\n(dB)", kReduction, false, 1);
    // The smoothing is kept in thousandths and shown as a factor.
    AddPair(grid, 1, "Glättung", kSmoothing, false, 1000);
    AddPair(grid, 2, "Floor\n(dB)", kFloor, false, 1);
    AddPair(grid, 3, "Rausch-\npegel (dB)", kNoiseOffset, false, 1);
    row->addLayout(grid);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel("FFT Größe", ControlArea()));
    fftSize_ = new QComboBox(ControlArea());
    fftSize_->setObjectName("fftSize");
    // The position in the list is the parameter value itself. The text is the transform size,
    // twice the number of bands: 2048 bands are listed as 4096.
    for (int index = 0; index <= 5; ++index)
        fftSize_->addItem(QString::number(2 * faceton::NoiseBandsForIndex(index)));
    side->addWidget(fftSize_);
    auto* noise = new QGroupBox(" Rauschprofil ", ControlArea());
    auto* noiseColumn = new QVBoxLayout(noise);
    profileLabel_ = new QLabel(noise);
    profileLabel_->setObjectName("profileLabel");
    profileLabel_->setWordWrap(true);
    profileLabel_->setMinimumWidth(170);
    noiseColumn->addWidget(profileLabel_);
    auto* sample = new QPushButton("&Sample &Noise", noise);
    sample->setObjectName("sampleNoise");
    noiseColumn->addWidget(sample);
    profiles_ = new QComboBox(noise);
    profiles_->setObjectName("profiles");
    profiles_->setMinimumContentsLength(12);
    noiseColumn->addWidget(profiles_);
    auto* load = new QPushButton("Profil &laden", noise);
    load->setObjectName("loadProfile");
    noiseColumn->addWidget(load);
    side->addWidget(noise);
    side->addStretch();
    row->addLayout(side);

    // activated comes only from a choice by the user, so setCurrentIndex in ShowParams needs no
    // signal blocker.
    connect(fftSize_, qOverload<int>(&QComboBox::activated), this, &CDenoiseDlg::ControlsChanged);
    connect(sample, &QPushButton::clicked, this, &CDenoiseDlg::SampleNoise);
    connect(load, &QPushButton::clicked, this, &CDenoiseDlg::LoadProfile);
    // Must come last: it calls ShowParams and AfterOpen, which use the FFT list, the profile list
    // and the label made above.
    FinishSetup(true);
}

void CDenoiseDlg::AfterOpen()
{
    FillProfileList();
    ShowProfile("Kein Rauschprofil");
}

void CDenoiseDlg::FillProfileList()
{
    // Names that begin with "_*" are kept out of the list, so they cannot be chosen for loading.
    profiles_->clear();
    for (const std::string& name : Context().services.presets.ListKeys(kProfileSection))
        if (!name.starts_with("_*"))
            profiles_->addItem(QString::fromStdString(name));
}

void CDenoiseDlg::ShowProfile(const QString& text)
{
    profileLabel_->setText(text);
}

bool CDenoiseDlg::ReadControls()
{
    CFilterDlg::ReadControls();
    params_[kFftIndex] = ValidFftIndex(fftSize_->currentIndex());
    return true;
}

void CDenoiseDlg::ShowParams()
{
    CFilterDlg::ShowParams();
    fftSize_->setCurrentIndex(ValidFftIndex(params_[kFftIndex]));
}

// Filters of other types arrive here as well, such as the capture filter that OnNoiseSampleDone
// reads, and a null pointer is accepted; the type check keeps the profile to denoise filters.
void CDenoiseDlg::SetFilter(faceton::CAudioFilter* filter)
{
    CFilterDlg::SetFilter(filter);
    // The filter takes the profile before its Prepare.
    if (filter && hasProfile_ && filter->TypeId() == filter_type::kDenoise)
        (void)faceton::ApplyNoiseProfile(profile_, *filter);
}

void CDenoiseDlg::OnNoiseSampleDone()
{
    // The cast gives null for a missing filter or one of another type. In that case, or with no
    // frames captured, the profile held so far stays valid.
    auto* capture = dynamic_cast<faceton::CNoiseSampleCapture*>(Filter());
    if (!capture || capture->Frames() == 0)
        return;
    faceton::NoiseProfile profile;
    profile.bands = capture->Bands();
    profile.channels = capture->Channels();
    profile.frames = capture->Frames();
    capture->CopySpectra(profile.spectrumL, profile.spectrumR);
    // A left spectrum with fewer values than bands is dropped before profile_ is touched.
    if (static_cast<int>(profile.spectrumL.size()) < profile.bands)
        return;
    profile_ = std::move(profile);
    hasProfile_ = true;
}

void CDenoiseDlg::SampleNoise()
{
    faceton::RunContext& context = Context();
    if (context.state.busy || faceton::IsPlayingOrPaused(context.transport)) {
        context.services.prompter.ShowMessage(kBusy, faceton::msg::kProgramCaption);
        return;
    }
    // Brings the FFT size on screen into params_, from which the band count for the capture is
    // worked out below.
    ReadControls();
    faceton::FilterParams params {};
    // The capture run gets its own parameter set, with the band count in slot 0, and not the
    // denoise parameters.
    params[0] = faceton::NoiseProfileBands(filter_type::kDenoise, params_);
    // The dialog can be destroyed while the run goes on, so no member may be used after it until
    // this pointer has been checked.
    const QPointer<CDenoiseDlg> alive(this);
    (void)RunFilterWithStatus(host_, Document(), faceton::kNoiseSampleType, this, false, -1, params);
    if (!alive)
        return;
    // The run's result is not used: the label is written from profile_, which OnNoiseSampleDone
    // fills.
    if (hasProfile_ && profile_.frames > 0)
        ShowProfile(QString("Noise Sample: %1 Frames").arg(profile_.frames));
}

void CDenoiseDlg::LoadProfile()
{
    // An empty list yields an empty name, and then nothing is loaded and no message appears.
    const std::string name = profiles_->currentText().toStdString();
    if (name.empty())
        return;
    faceton::Services& services = Context().services;
    faceton::NoiseProfile profile;
    if (!faceton::ReadNoiseProfilePreset(services.presets, name, profile)) {
        services.prompter.ShowMessage(
            faceton::msg::kNoisePresetUnreadable, faceton::msg::kProgramCaption, faceton::MsgIcon::Error);
        return;
    }
    profile_ = std::move(profile);
    hasProfile_ = true;
    ShowProfile(QString("Profil: %1").arg(QString::fromStdString(name)));
    // A running filter takes the new profile from its next block.
    if (Filter() && Filter()->TypeId() == filter_type::kDenoise)
        (void)faceton::ApplyNoiseProfile(profile_, *Filter());
}

void CDenoiseDlg::Process(bool preview)
{
    if (!hasProfile_) {
        Context().services.prompter.ShowMessage(faceton::msg::kNoNoiseSample, faceton::msg::kProgramCaption);
        return;
    }
    // Pressing a run button again during a run asks that run to stop and does not start a second
    // one.
    if (RunInProgress()) {
        Context().state.flags.cancel = true;
        return;
    }
    // The transform size is fixed for the run.
    fftSize_->setEnabled(false);
    // The base class returns after the run, by which time the dialog may be gone; the list is
    // enabled again only if it still exists.
    const QPointer<CDenoiseDlg> alive(this);
    CFilterDlg::Process(preview);
    if (alive)
        fftSize_->setEnabled(true);
}
