#pragma once
// "Stille finden und markieren": threshold and minimum interval of a silence; "&Markieren" runs
// the silence marking over the source selection and sets a marker in every silence found.

#include <QDialog>

#include <cstdint>

class CEditSliderPair;
class FilterDialogHost;

class CMarkSilenceDlg : public QDialog {
    Q_OBJECT
public:
    CMarkSilenceDlg(FilterDialogHost& host, QWidget* parent);

    CEditSliderPair* Threshold() const { return threshold_; }
    CEditSliderPair* Interval() const { return interval_; }
    // The "&Markieren" button.
    void Mark();

private:
    FilterDialogHost& host_;
    CEditSliderPair* threshold_;
    CEditSliderPair* interval_;
};
