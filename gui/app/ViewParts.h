#pragma once
// The parts of the main window that the view side builds: the level meter of the "Peak dB" bar
// and the time display window.
// WIRING POINT (view): LevelMeter and TimeDisplay come from gui/view; until they are there the
// meter bar holds a dark stand-in and the time display command shows nothing.

class QWidget;

QWidget* CreateLevelMeter(QWidget* parent);
// None while no time display exists.
QWidget* CreateTimeDisplay(QWidget* parent);
