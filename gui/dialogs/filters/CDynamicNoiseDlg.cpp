/*
 * Puts the slider pairs of the dynamic noise filter and its enhancer check box into the dialog and
 * leaves running, editing and presets to the base class. It differs in one point: PresetStart
 * carries the current enhancer setting into a preset load.
 */
#include "gui/dialogs/filters/CDynamicNoiseDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/filters/restore/CDynamicNoiseFilter.h"
#include "gui/dialogs/filters/FilterTypeIds.h"

namespace {

enum Param {
    kThreshold = faceton::kDynamicNoiseThreshold,
    kFrequency = faceton::kDynamicNoiseFrequency,
    kAttack = faceton::kDynamicNoiseAttack,
    kRelease = faceton::kDynamicNoiseRelease,
    kGain = faceton::kDynamicNoiseGain,
    kEnhancer = faceton::kDynamicNoiseEnhancer,
};

} // namespace

CDynamicNoiseDlg::CDynamicNoiseDlg(FilterDialogHost& host, QWidget* parent)
    : CFilterDlg(host, filter_type::kDynamicNoise, parent)
{
    setObjectName("CDynamicNoiseDlg");
    setWindowTitle("Dynamic Noise Filter");
    auto* row = new QHBoxLayout(ControlArea());
    auto* grid = new QGridLayout;
    AddPair(grid, 0, "Noise Threshold", kThreshold, false, 1);
    AddPair(grid, 1, "Filter Freq (Hz)", kFrequency, true, 1);
    AddPair(grid, 2, "Attack (ms)", kAttack, false, 1);
    AddPair(grid, 3, "Release (ms)", kRelease, false, 1);
    // Gain in tenths of a dB.
    AddPair(grid, 4, "Gain \n(dB)", kGain, false, 10);
    row->addLayout(grid);
    auto* side = new QVBoxLayout;
    AddCheck(side, "Enhancer\nModus", kEnhancer);
    side->addStretch();
    row->addLayout(side);
    // Without the keep residue box, KeepResidueFlag gives 0 for each run.
    FinishSetup(false);
}

faceton::FilterParams CDynamicNoiseDlg::PresetStart() const
{
    faceton::FilterParams start = CFilterDlg::PresetStart();
    // ApplyDefaults has just worked on the whole set, so the enhancer is put back afterwards. If
    // it is on, a preset that does not write it leaves it on, whatever its default.
    start[kEnhancer] = params_[kEnhancer];
    return start;
}
