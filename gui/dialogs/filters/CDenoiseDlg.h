#pragma once
// "Denoise": statistical hiss reduction. The noise profile comes from a noise sample of the
// source selection or from a profile saved earlier (by the continuous noise dialog or the
// command line); the dialog hands it to its filter before the run starts.

#include "core/filters/restore/NoiseProfile.h"
#include "gui/dialogs/filters/CFilterDlg.h"

class QLabel;

class CDenoiseDlg : public CFilterDlg {
    Q_OBJECT
public:
    CDenoiseDlg(FilterDialogHost& host, QWidget* parent);

    void SetFilter(faceton::CAudioFilter* filter) override;
    void OnNoiseSampleDone() override;
    void Process(bool preview) override;

    // "&Sample &Noise": captures the source selection at the filter's size.
    void SampleNoise();
    // "Profil &laden": takes the saved profile chosen in the list.
    void LoadProfile();

    bool HasNoiseProfile() const { return hasProfile_; }
    const faceton::NoiseProfile& Profile() const { return profile_; }
    QComboBox* FftSizeList() const { return fftSize_; }
    QComboBox* ProfileList() const { return profiles_; }
    QLabel* ProfileLabel() const { return profileLabel_; }

protected:
    void AfterOpen() override;
    bool ReadControls() override;
    void ShowParams() override;

private:
    void FillProfileList();
    void ShowProfile(const QString& text);

    QComboBox* fftSize_;
    QComboBox* profiles_;
    QLabel* profileLabel_;
    bool hasProfile_ = false;
    faceton::NoiseProfile profile_;
};
