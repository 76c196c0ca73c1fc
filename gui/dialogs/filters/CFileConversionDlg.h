#pragma once
// "Dateikonvertierung": the channel conversion kind, a gain per channel, the time offset between
// the channels and a phase inversion per channel.

#include "gui/dialogs/filters/CFilterDlg.h"

class QButtonGroup;

class CFileConversionDlg : public CFilterDlg {
    Q_OBJECT
public:
    CFileConversionDlg(FilterDialogHost& host, QWidget* parent);

    // Chooses conversion kind button index (0 ... 8 in the dialog's order).
    void ChooseKind(int button);
    // The destination's channel count is fixed while a preview plays: the kinds wait.
    void Process(bool preview) override;

protected:
    bool ReadControls() override;
    void ShowParams() override;
    void AfterOpen() override;
    void AfterRun(int result, bool preview) override;
    int32_t ChannelMode() const override;

private:
    void ShowGainPairs();
    void EnableKinds(bool enabled);

    QButtonGroup* kinds_;
    CEditSliderPair* left_;
    CEditSliderPair* right_;
};
