/*
 * Lays out the reverb controls and ties each to its filter parameter; the run itself is left to
 * CFilterDlg. Levels are slider pairs in a grid, while room size and reflections are radio groups
 * beside it. PresetStart supplies the values a preset begins from.
 */
#include "gui/dialogs/filters/CReverbDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/filters/effects/CReverbFilter.h"
#include "gui/dialogs/filters/FilterTypeIds.h"

namespace {

enum Param {
    kMix = faceton::kReverbMix,
    kDecay = faceton::kReverbDecay,
    kRoom = faceton::kReverbRoom,
    kReflections = faceton::kReverbReflections,
    kEarly = faceton::kReverbEarly,
};

} // namespace

CReverbDlg::CReverbDlg(FilterDialogHost& host, QWidget* parent)
    : CFilterDlg(host, filter_type::kReverb, parent)
{
    setObjectName("CReverbDlg");
    setWindowTitle("Reverb");
    auto* row = new QHBoxLayout(ControlArea());
    auto* grid = new QGridLayout;
    // Grid column 1 is skipped here and filled below with the Wet and Dry captions, which mark the
    // two ends of the mix slider.
    AddPair(grid, 0, "Mischung", kMix, false, 1);
    AddPair(grid, 2, "Decay", kDecay, false, 1);
    AddPair(grid, 3, "Early Level", kEarly, false, 1);
    auto* wet = new QLabel("Wet\n(Reverb)", ControlArea());
    auto* dry = new QLabel("Dry\n(Quelle)", ControlArea());
    grid->addWidget(wet, 1, 1, Qt::AlignTop);
    grid->addWidget(dry, 1, 1, Qt::AlignBottom);
    row->addLayout(grid);
    auto* side = new QVBoxLayout;
    AddRadioGroup(side, "Raumgröße", {"klein", "mittel", "groß", "sehr groß"}, kRoom);
    AddRadioGroup(side, "Reflektionen", {"hell", "warm", "dunkel"}, kReflections);
    side->addStretch();
    row->addLayout(side);
    FinishSetup(false);
    RenameProcessButton("&Effekt");
    ProcessButton()->setDefault(true);
}

faceton::FilterParams CReverbDlg::PresetStart() const
{
    // An unreadable preset leaves the rooms as chosen and puts the levels at their usual start.
    faceton::FilterParams start = params_;
    start[kMix] = 50;
    start[kDecay] = 60;
    start[kEarly] = 50;
    return start;
}
