#pragma once
// "Tip des Tages": one tip at a time from the tips file; the window state lives exactly as long as
// the window, so the remembered position is stored however the window is closed.

#include <QDialog>

#include "core/tools/TipFile.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace faceton {
struct Services;
}

class CTipDlg : public QDialog {
    Q_OBJECT
public:
    CTipDlg(faceton::Services& services, QWidget* parent = nullptr);

    faceton::CTipState& State() { return state_; }
    QLabel* TipLabel() const { return tip_; }
    QCheckBox* ShowAtStart() const { return showAtStart_; }
    QPushButton* NextButton() const { return next_; }

    void accept() override;

private:
    faceton::CTipState state_;
    QLabel* tip_;
    QCheckBox* showAtStart_;
    QPushButton* next_;
};

// The start-up offer: unless another program started this one, builds the window state and shows
// the window when tips at start are on; either way the position moves on by one tip.
void OfferTipAtStart(faceton::Services& services, const std::vector<std::string>& arguments, QWidget* parent);
