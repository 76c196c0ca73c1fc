/*
 * Creates the level meter and opens the time display; __has_include decides at compile time which
 * branch of each function is built. Callers see plain QWidget pointers either way and must expect
 * null from OpenTimeDisplay.
 */
#include "gui/app/ViewParts.h"

#include <QLabel>
#include <QVBoxLayout>

#if __has_include("gui/view/LevelMeter.h")
#include "gui/view/LevelMeter.h"
// Records the outcome of the include test, so that the function below need not repeat the path.
#define FACETON_HAS_LEVEL_METER 1
#endif
#if __has_include("gui/view/TimeDisplay.h")
#include "gui/view/TimeDisplay.h"
#define FACETON_HAS_TIME_DISPLAY 1
#endif

QWidget* CreateLevelMeter(QWidget* parent)
{
#ifdef FACETON_HAS_LEVEL_METER
    return new LevelMeter(parent);
#else
    auto* standIn = new QWidget(parent);
    standIn->setObjectName("LevelMeterStandIn");
    standIn->setFixedWidth(64);
    standIn->setMinimumHeight(200);
    auto* layout = new QVBoxLayout(standIn);
    auto* channels = new QLabel("L      R", standIn);
    channels->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(channels);
    layout->addStretch(1);
    // The background is tied to the object name set above, so both must change together; the label
    // inside gets only its text colour.
    standIn->setStyleSheet("QWidget#LevelMeterStandIn { background: #203020; } QLabel { color: #c0c0c0; }");
    return standIn;
#endif
}

QWidget* OpenTimeDisplay(faceton::CSettingsStore& settings, std::function<const faceton::CImpluse*()> currentView,
    QWidget* mainWindow)
{
#ifdef FACETON_HAS_TIME_DISPLAY
    return TimeDisplay::Open(settings, std::move(currentView), mainWindow);
#else
    (void)settings;
    (void)currentView;
    (void)mainWindow;
    return nullptr;
#endif
}
