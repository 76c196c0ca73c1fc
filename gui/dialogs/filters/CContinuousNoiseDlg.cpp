/*
 * Lets the user shape a noise threshold curve over a measured spectrum and feeds the result to the
 * noise filter. A sampling run or a preset supplies the spectra, the curve is built from them or
 * loaded, and dragging or shifting then edits it. HandOverThresholds turns the curve into one
 * threshold per band and channel and passes it to the filter, if one is attached. The band count
 * n_ ties everything together: it must be set before the arrays, the display's lower frequency
 * limit and the curve are renewed.
 */
#include "gui/dialogs/filters/CContinuousNoiseDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "core/doc/CKavixDoc.h"
#include "core/filters/FilterMessages.h"
#include "core/filters/restore/CContinuousNoiseFilter.h"
#include "core/filters/restore/CNoiseSampleCapture.h"
#include "core/filters/restore/NoiseCurveEdit.h"
#include "core/platform/Services.h"
#include "gui/dialogs/filters/CRunStatusDlg.h"
#include "gui/dialogs/filters/FilterDialogs.h"
#include "gui/dialogs/filters/FilterTypeIds.h"
#include "gui/dialogs/filters/NoiseCurveView.h"

namespace {

// Slots in params_. kFftIndex holds a position in the size list, not a size, and goes through
// ValidFftIndex before it is used.
enum Param {
    kAttack = faceton::kContinuousNoiseAttack,
    kRelease = faceton::kContinuousNoiseRelease,
    kAttenuation = faceton::kContinuousNoiseAttenuation,
    kFftIndex = faceton::kContinuousNoiseFftIndex,
};

constexpr const char* kBusy
    = "Kann diese Funktion nicht ausführen, solange die Datei abgespielt oder bearbeitet wird. Bitte stoppen "
      "Sie den Abspiel- oder Bearbeitungsvorgang und versuchen Sie es erneut."; // 336
// How close the mouse must come to a point to take it, in pixels.
constexpr double kGrab = 8.0;
// The spectrum a preset brings lies this far (6 dB) under its curve.
const double kPresetSpectrumFactor = std::pow(10.0, -0.3);

int ValidFftIndex(int32_t index)
{
    // A band count of 0 marks an index without a size, so a bad stored value falls back to the
    // default entry.
    return faceton::NoiseBandsForIndex(index) != 0 ? index : faceton::kDefaultNoiseBandsIndex;
}

} // namespace

CContinuousNoiseDlg::CContinuousNoiseDlg(FilterDialogHost& host, QWidget* parent)
    : CFilterDlg(host, filter_type::kContinuousNoise, parent)
{
    setObjectName("CContinuousNoiseDlg");
    setWindowTitle("Continuous Noise Filter");
    auto* row = new QHBoxLayout(ControlArea());

    auto* left = new QVBoxLayout;
    auto* grid = new QGridLayout;
    AddPair(grid, 0, "Attack (ms)", kAttack, false, 1);
    AddPair(grid, 1, "Release (ms)", kRelease, false, 1);
    AddPair(grid, 2, "Attenuation", kAttenuation, false, 1);
    left->addLayout(grid);
    left->addWidget(new QLabel("FFT Größe", ControlArea()));
    fftSize_ = new QComboBox(ControlArea());
    fftSize_->setObjectName("fftSize");
    fftSize_->addItems({"256", "512", "1024", "2048", "4096", "8192"});
    left->addWidget(fftSize_);
    auto* threshold = new QGroupBox(" Threshold ", ControlArea());
    auto* thresholdRow = new QHBoxLayout(threshold);
    shift_ = new QScrollBar(Qt::Vertical, threshold);
    shift_->setObjectName("shift");
    shift_->setFixedSize(16, 40);
    // Three positions with the thumb in the middle leave room for one step either way, however
    // often the bar is used.
    shift_->setRange(0, 2);
    shift_->setValue(1);
    thresholdRow->addWidget(shift_);
    thresholdRow->addWidget(new QLabel("Shift\nThreshold", threshold));
    auto* reset = new QPushButton("&Rücksetzen", threshold);
    reset->setObjectName("reset");
    thresholdRow->addWidget(reset);
    left->addWidget(threshold);
    auto* sample = new QPushButton("&Sample &Noise", ControlArea());
    sample->setObjectName("sampleNoise");
    left->addWidget(sample);
    left->addStretch();
    row->addLayout(left);

    auto* right = new QGridLayout;
    auto* caption = new QLabel("Frequenz Spektrum", ControlArea());
    caption->setAlignment(Qt::AlignHCenter);
    right->addWidget(caption, 0, 1);
    auto* amp = new QLabel("Amp (dB)", ControlArea());
    right->addWidget(amp, 1, 0, Qt::AlignVCenter);
    display_ = new NoiseCurveView(ControlArea());
    display_->setObjectName("display");
    display_->setMinimumSize(520, 300);
    right->addWidget(display_, 1, 1);
    row->addLayout(right, 1);

    // The activated signal comes only from a choice by the user, so setCurrentIndex in AfterOpen
    // and ShowParams does not start ChangeFftSize.
    connect(fftSize_, qOverload<int>(&QComboBox::activated), this, &CContinuousNoiseDlg::ChangeFftSize);
    // The action is announced before the bar takes its new value, so resetting the position in the
    // handler cancels the movement. A click on an arrow or on the trough counts as one step,
    // upwards +1 and downwards -1; dragging the thumb shifts nothing.
    connect(shift_, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderPageStepSub)
            ShiftThreshold(1);
        else if (action == QAbstractSlider::SliderSingleStepAdd
            || action == QAbstractSlider::SliderPageStepAdd)
            ShiftThreshold(-1);
        // The bar only counts steps: its thumb goes back to the middle.
        shift_->setSliderPosition(1);
    });
    connect(reset, &QPushButton::clicked, this, &CContinuousNoiseDlg::ResetCurve);
    connect(sample, &QPushButton::clicked, this, &CContinuousNoiseDlg::SampleNoise);
    connect(display_, &NoiseCurveView::curveMouseMoved, this, &CContinuousNoiseDlg::DragCurve);
    connect(display_, &NoiseCurveView::curveMouseReleased, this, &CContinuousNoiseDlg::EndCurveDrag);
    FinishSetup(true);
}

void CContinuousNoiseDlg::NoteSourceFormat()
{
    // The current document's source decides; without one the last run's (or the start) values stay.
    if (faceton::CKavixDoc* document = Document()) {
        const faceton::CWaveDisplay& source = document->View().Panel(faceton::PanelId::Source);
        if (source.SampleRate() > 0) {
            sampleRate_ = source.SampleRate();
            // Any channel count other than 1 is handled as stereo, since there are just a left and
            // a right set of arrays.
            channels_ = source.Channels() == 1 ? 1 : 2;
        }
    }
}

void CContinuousNoiseDlg::AfterOpen()
{
    params_[kFftIndex] = ValidFftIndex(params_[kFftIndex]);
    fftSize_->setCurrentIndex(params_[kFftIndex]);
    n_ = faceton::NoiseBandsForIndex(params_[kFftIndex]);
    hasNoiseSample_ = false;
    MakeArrays();
    selected_ = -1;
    NoteSourceFormat();
    nyquist_ = sampleRate_ * 0.5;
    fmin_ = faceton::NoiseDisplayFmin(sampleRate_, n_, nyquist_);
    // With empty spectra this gives a starting curve, which stays in place if the selected preset
    // cannot be loaded next.
    curve_ = faceton::BuildCurveFromSpectrum(sampleRate_, nyquist_, channels_, n_, {}, {});
    ApplySelectedPreset();
    ShowDisplay();
}

// Fits the arrays to n_, which the caller must have set. Spectra are resampled and so survive a
// change of size, while thresholds drop to zero until HandOverThresholds computes them again.
void CContinuousNoiseDlg::MakeArrays()
{
    thresholdL_.assign(n_, 0.0);
    thresholdR_.assign(n_, 0.0);
    spectrumL_ = faceton::ResampleSpectrum(spectrumL_, n_);
    spectrumR_ = faceton::ResampleSpectrum(spectrumR_, n_);
}

// Replaces the whole curve, so points moved by hand are lost. Empty spans stand for a missing
// sample and, with one channel, for the missing right side. The filter learns of the new curve
// only through HandOverThresholds.
void CContinuousNoiseDlg::BuildCurve()
{
    NoteSourceFormat();
    const std::span<const double> left
        = hasNoiseSample_ ? std::span<const double>(spectrumL_) : std::span<const double>();
    const std::span<const double> right
        = hasNoiseSample_ && channels_ == 2 ? std::span<const double>(spectrumR_) : std::span<const double>();
    curve_ = faceton::BuildCurveFromSpectrum(sampleRate_, nyquist_, channels_, n_, left, right);
}

void CContinuousNoiseDlg::HandOverThresholds()
{
    thresholdL_.assign(n_, 0.0);
    thresholdR_.assign(n_, 0.0);
    faceton::ComputeThresholds(curve_, n_, thresholdL_, thresholdR_);
    // The cast yields null between runs and during a sampling run; the thresholds are then still
    // computed, which ApplySelectedPreset relies on.
    if (auto* filter = dynamic_cast<faceton::CContinuousNoiseFilter*>(Filter())) {
        filter->SetCurvePoints(curve_);
        // A running filter keeps its transform size; thresholds of another size wait for the next run.
        (void)filter->SetThresholds(thresholdL_, thresholdR_, n_);
    }
}

void CContinuousNoiseDlg::ShowDisplay()
{
    NoiseDisplayData data;
    data.hasNoiseSample = hasNoiseSample_;
    data.bands = n_;
    data.channels = channels_;
    data.nyquist = nyquist_;
    data.fmin = fmin_;
    data.spectrumL = spectrumL_;
    data.spectrumR = spectrumR_;
    // The curve goes over as a pointer to the member, so curve_ may be given new contents but must
    // outlive the view's use of it.
    data.curve = &curve_;
    display_->SetData(data);
}

void CContinuousNoiseDlg::SetFilter(faceton::CAudioFilter* filter)
{
    // The base class must take the filter first, because HandOverThresholds fetches it through
    // Filter().
    CFilterDlg::SetFilter(filter);
    // The filter takes the curve before its Prepare, so it starts with what the display shows.
    if (dynamic_cast<faceton::CContinuousNoiseFilter*>(filter))
        HandOverThresholds();
}

void CContinuousNoiseDlg::OnNoiseSampleDone()
{
    if (auto* capture = dynamic_cast<faceton::CNoiseSampleCapture*>(Filter())) {
        capture->CopySpectra(spectrumL_, spectrumR_);
        channels_ = capture->Channels() == 1 ? 1 : 2;
        // Later loops index the spectra up to n_, so both are brought to that length, with zeros
        // for bands that were not delivered.
        spectrumL_.resize(n_, 0.0);
        spectrumR_.resize(n_, 0.0);
    }
}

void CContinuousNoiseDlg::SampleNoise()
{
    faceton::RunContext& context = Context();
    if (context.state.busy || faceton::IsPlayingOrPaused(context.transport)) {
        context.services.prompter.ShowMessage(kBusy, faceton::msg::kProgramCaption);
        return;
    }
    faceton::FilterParams params {};
    // The capture is asked for the current n_, so that its spectra match the bands shown.
    params[faceton::kNoiseSampleFftSize] = n_;
    (void)RunFilterWithStatus(host_, Document(), faceton::kNoiseSampleType, this, false, -1, params);
    hasNoiseSample_ = true;
    BuildCurve();
    ShowDisplay();
}

void CContinuousNoiseDlg::Process(bool preview)
{
    if (!hasNoiseSample_) {
        Context().services.prompter.ShowMessage(faceton::msg::kNoNoiseSample, faceton::msg::kProgramCaption);
        return;
    }
    if (!ReadControls())
        return;
    if (RunInProgress()) {
        // A call during a run does not start a second one but asks the current run to cancel.
        Context().state.flags.cancel = true;
        return;
    }
    // The transform size is fixed for the run.
    fftSize_->setEnabled(false);
    // The dialog can be destroyed while the base class is running the filter, so the list is
    // touched afterwards only if the guard still points to it.
    const QPointer<CContinuousNoiseDlg> alive(this);
    CFilterDlg::Process(preview);
    if (alive)
        fftSize_->setEnabled(true);
}

void CContinuousNoiseDlg::ResetCurve()
{
    if (RunInProgress())
        return;
    BuildCurve();
    ShowDisplay();
}

// Unlike a drag, each step is handed over at once, so a running filter can follow it.
void CContinuousNoiseDlg::ShiftThreshold(int steps)
{
    faceton::ShiftCurve(curve_, steps);
    ShowDisplay();
    HandOverThresholds();
}

void CContinuousNoiseDlg::DragCurve(Qt::MouseButtons buttons, QPoint position)
{
    if (!hasNoiseSample_ || !(buttons & Qt::LeftButton))
        return;
    // The first point in index order within 8 pixels on both axes is taken, not the nearest one.
    // It then stays selected until the button is released, even if the mouse moves far from it.
    if (selected_ < 0) {
        for (int i = 0; i < faceton::kCurvePoints; ++i) {
            const QPointF at = display_->PointPosition(i);
            if (std::abs(position.x() - at.x()) < kGrab && std::abs(position.y() - at.y()) < kGrab) {
                selected_ = i;
                break;
            }
        }
        if (selected_ < 0)
            return;
    }
    const QRect r = display_->DisplayRect();
    // Outside the display the point sticks to the nearest edge.
    const int x = std::clamp(position.x(), r.left(), r.right());
    const int y = std::clamp(position.y(), r.top(), r.bottom());
    faceton::CurvePoint& point = curve_[selected_];
    const double frequency = std::trunc(display_->FrequencyAt(x));
    // Converts the frequency to a band, cutting off fractions: with nyquist_ 22050 and n_ 512,
    // 1000.7 Hz becomes 1000, then 23.2, then band 23.
    const auto bin = static_cast<int32_t>(std::trunc(frequency * n_ / nyquist_));
    point.bin = faceton::ClampDraggedBin(curve_, selected_, bin);
    faceton::SetPointLevel(point, static_cast<int>(std::trunc(display_->LevelAt(y))));
    ShowDisplay();
}

void CContinuousNoiseDlg::EndCurveDrag()
{
    if (selected_ < 0)
        return;
    // Thresholds are computed once at the end of a drag, not on every mouse movement; a release
    // without a selected point changes nothing.
    selected_ = -1;
    ShowDisplay();
    HandOverThresholds();
}

void CContinuousNoiseDlg::ChangeFftSize(int index)
{
    n_ = faceton::NoiseBandsForIndex(ValidFftIndex(index));
    MakeArrays();
    fmin_ = faceton::NoiseDisplayFmin(sampleRate_, n_, nyquist_);
    // Points store band numbers, whose frequency depends on n_: at nyquist_ 22050, band 23 lies
    // near 990 Hz with 512 bands but near 495 Hz with 1024. The curve is therefore rebuilt from
    // the resampled spectra.
    if (hasNoiseSample_)
        BuildCurve();
    ShowDisplay();
    ControlsChanged();
}

bool CContinuousNoiseDlg::ReadControls()
{
    CFilterDlg::ReadControls();
    params_[kFftIndex] = ValidFftIndex(fftSize_->currentIndex());
    return true;
}

void CContinuousNoiseDlg::ShowParams()
{
    CFilterDlg::ShowParams();
    // This moves only the list; n_ and the arrays stay as they are, so the caller has to renew
    // them.
    fftSize_->setCurrentIndex(ValidFftIndex(params_[kFftIndex]));
}

void CContinuousNoiseDlg::ApplySelectedPreset()
{
    // A preset that fails to load leaves the parameters' display, the curve and the spectra alone.
    if (LoadSelectedInto(PresetStart()) != 0) {
        ShowComboFromList();
        return;
    }
    ShowComboFromList();
    params_[kFftIndex] = ValidFftIndex(params_[kFftIndex]);
    ShowParams();
    faceton::Services& services = Context().services;
    if (!faceton::ReadCurvePreset(services.presets, GetPresetName(), curve_)) {
        services.prompter.ShowMessage(
            faceton::msg::kNoisePresetUnreadable, faceton::msg::kProgramCaption, faceton::MsgIcon::Error);
        BuildCurve();
    }
    n_ = faceton::NoiseBandsForIndex(params_[kFftIndex]);
    // Zeroed first, so that MakeArrays does not carry the previous spectrum over into the preset.
    spectrumL_.assign(n_, 0.0);
    spectrumR_.assign(n_, 0.0);
    MakeArrays();
    fmin_ = faceton::NoiseDisplayFmin(sampleRate_, n_, nyquist_);
    hasNoiseSample_ = false;
    HandOverThresholds();
    // A preset counts as a noise sample: its spectrum is shown 6 dB under its curve.
    for (int i = 0; i < n_; ++i) {
        // Thresholds are squared amplitudes, hence the root: a threshold of 0.04 gives 0.2, shown
        // as about 0.1. HandOverThresholds must have run before this loop.
        spectrumL_[i] = kPresetSpectrumFactor * std::sqrt(thresholdL_[i]);
        spectrumR_[i] = kPresetSpectrumFactor * std::sqrt(thresholdR_[i]);
    }
    hasNoiseSample_ = true;
    ShowDisplay();
    PushParams(params_);
}

int CContinuousNoiseDlg::SavePreset()
{
    const int result = CFilterDlg::SavePreset();
    // The curve is stored beside the parameters under the same name, and only once those were
    // saved; the returned result is that of the parameters alone.
    if (result == 0)
        (void)faceton::WriteCurvePreset(Context().services.presets, GetPresetName(), curve_);
    return result;
}

bool CContinuousNoiseDlg::MayClose()
{
    if (!CFilterDlg::MayClose())
        return false;
    // Reached only when the base class agrees to close. The result of the write is dropped, so a
    // failure does not keep the dialog open.
    if (Context().services.app.autoSaveDefault)
        (void)faceton::WriteCurvePreset(Context().services.presets, faceton::kDefaultPreset, curve_);
    return true;
}
