#pragma once
// The one services object a front end builds and hands down: the platform interfaces and the
// process-wide settings record.

#include "core/platform/AppSettings.h"
#include "core/platform/Clock.h"
#include "core/platform/MessagePump.h"
#include "core/platform/PrivateProfile.h"
#include "core/platform/Prompter.h"
#include "core/platform/SettingsStore.h"

namespace faceton {

struct Services {
    Prompter& prompter;
    MessagePump& pump;
    Clock& clock;
    CSettingsStore& settings;
    CPrivateProfile& presets;  // "KavixmoPresets.INI" beside the settings file
    AppSettings app;
};

}  // namespace faceton
