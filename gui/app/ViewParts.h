#pragma once
// The parts of the main window that the view side builds: the level meter of the "Peak dB" bar
// and the time display window.
// WIRING POINT (view): LevelMeter and TimeDisplay come from gui/view; until they are there the
// meter bar holds a dark stand-in and the time display command shows nothing. Once both exist
// the fallbacks here can go.

#include <functional>

class QWidget;
namespace faceton {
class CImpluse;
class CSettingsStore;
} // namespace faceton

QWidget* CreateLevelMeter(QWidget* parent);
// Opens the time display, or raises the open one; it shows the active panel of currentView's
// answer. None while no time display exists.
QWidget* OpenTimeDisplay(faceton::CSettingsStore& settings, std::function<const faceton::CImpluse*()> currentView,
    QWidget* mainWindow);
