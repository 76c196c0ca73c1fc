/*
 * Lays out the hum removal controls and keeps the harmonics spin box in step with the parameters,
 * which the base class does for the sliders and the check box. An edit runs through
 * ControlsChanged, which calls ReadControls and pushes the result; a loaded preset comes back
 * through ShowParams.
 */
#include "gui/dialogs/filters/CDehumDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/filters/restore/CDehumFilter.h"
#include "gui/dialogs/filters/FilterTypeIds.h"
#include "gui/view/CEditSliderPair.h"

CDehumDlg::CDehumDlg(FilterDialogHost& host, QWidget* parent)
    : CFilterDlg(host, filter_type::kDehum, parent)
{
    setObjectName("CDehumDlg");
    setWindowTitle("Dehum");
    auto* row = new QHBoxLayout(ControlArea());
    auto* grid = new QGridLayout;
    // The frequency is kept in hundredths of a hertz, the line width in tenths; both shown in hertz.
    AddPair(grid, 0, "Frequenz (Hz)", faceton::kDehumFrequency, true, 100);
    AddPair(grid, 1, "Bandbreite (Hz)", faceton::kDehumBandwidth, true, 10);
    row->addLayout(grid);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel("Netzfrequenz", ControlArea()));
    auto* mains = new QHBoxLayout;
    for (const int32_t hz : {50, 60}) {
        auto* button = new QPushButton(QString("%1 Hz").arg(hz), ControlArea());
        button->setObjectName(QString("mains%1").arg(hz));
        button->setAutoDefault(false);
        // The parameter is in hundredths of a hertz, so the 50 Hz button passes 5000.
        connect(button, &QPushButton::clicked, this, [this, hz] { ChooseMains(hz * 100); });
        mains->addWidget(button);
    }
    side->addLayout(mains);
    side->addWidget(new QLabel("Anzahl Oberwellen", ControlArea()));
    count_ = new QSpinBox(ControlArea());
    count_->setObjectName("harmonics");
    const faceton::FilterParamRow* countRow = Row(faceton::kDehumHarmonics);
    count_->setRange(countRow->minValue, countRow->maxValue);
    side->addWidget(count_);
    AddCheck(side, "Frequenz nachführen", faceton::kDehumTracking);
    side->addStretch();
    row->addLayout(side);
    // Connected after setRange, which may itself move the value and would then start
    // ControlsChanged before the setup is done.
    connect(count_, qOverload<int>(&QSpinBox::valueChanged), this, &CDehumDlg::ControlsChanged);
    FinishSetup(true);
}

void CDehumDlg::ChooseMains(int32_t hundredthsOfHz)
{
    // ReadControls takes the frequency from the slider pair, so the new value has to go there; put
    // into params_ alone it would be overwritten.
    PairOf(faceton::kDehumFrequency)->SetValue(hundredthsOfHz);
    ControlsChanged();
}

bool CDehumDlg::ReadControls()
{
    CFilterDlg::ReadControls();
    params_[faceton::kDehumHarmonics] = count_->value();
    return true;
}

void CDehumDlg::ShowParams()
{
    CFilterDlg::ShowParams();
    // setValue emits valueChanged for changes made in code too, which would read back and push the
    // parameters while they are being shown.
    const QSignalBlocker block(count_);
    count_->setValue(params_[faceton::kDehumHarmonics]);
}
