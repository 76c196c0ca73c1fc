#pragma once
// "Continuous Noise Filter": takes a noise sample from the source selection, shows its spectrum
// with the threshold curve over it, lets the curve be dragged, shifted and reset, and hands the
// curve to the filter when it runs (and to the running filter whenever the curve changes).

#include <vector>

#include "core/filters/restore/NoiseCurve.h"
#include "gui/dialogs/filters/CFilterDlg.h"

class NoiseCurveView;
class QScrollBar;

class CContinuousNoiseDlg : public CFilterDlg {
    Q_OBJECT
public:
    CContinuousNoiseDlg(FilterDialogHost& host, QWidget* parent);

    void SetFilter(faceton::CAudioFilter* filter) override;
    void OnNoiseSampleDone() override;
    void ApplySelectedPreset() override;
    void Process(bool preview) override;
    int SavePreset() override;

    // "&Sample &Noise".
    void SampleNoise();
    // "&Rücksetzen".
    void ResetCurve();
    // The shift scroll bar: steps > 0 up, < 0 down.
    void ShiftThreshold(int steps);
    // A mouse move over the display and the release of the left button.
    void DragCurve(Qt::MouseButtons buttons, QPoint position);
    void EndCurveDrag();
    // The FFT-size list chose index.
    void ChangeFftSize(int index);

    bool HasNoiseSample() const { return hasNoiseSample_; }
    int Bands() const { return n_; }
    const faceton::NoiseCurve& Curve() const { return curve_; }
    const std::vector<double>& ThresholdsL() const { return thresholdL_; }
    const std::vector<double>& SpectrumL() const { return spectrumL_; }
    NoiseCurveView* Display() const { return display_; }
    QComboBox* FftSizeList() const { return fftSize_; }
    QScrollBar* ShiftBar() const { return shift_; }
    int SelectedPoint() const { return selected_; }

protected:
    void AfterOpen() override;
    bool ReadControls() override;
    void ShowParams() override;
    bool MayClose() override;

private:
    void NoteSourceFormat();
    void MakeArrays();
    void BuildCurve();
    void HandOverThresholds();
    void ShowDisplay();

    NoiseCurveView* display_;
    QComboBox* fftSize_;
    QScrollBar* shift_;
    bool hasNoiseSample_ = false;
    int n_ = 2048;
    std::vector<double> spectrumL_, spectrumR_;
    std::vector<double> thresholdL_, thresholdR_;
    faceton::NoiseCurve curve_ {};
    int selected_ = -1;
    int sampleRate_ = 44100;
    int channels_ = 2;
    double nyquist_ = 22050.0;
    double fmin_ = 1.0;
};
