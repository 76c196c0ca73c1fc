#pragma once
// Every command of the menus, tool bars, accelerators and context menu, with its menu text, its
// status-bar prompt and its tool tip.

#include <QKeySequence>
#include <QList>

enum class Cmd {
    // application
    OpenSource,
    DeleteFiles,
    Settings,
    AudioDevices,
    Record,
    Playlist,
    Exit,
    Help,
    HelpTopics,
    About,
    TipOfDay,
    // document: files
    CloseSource,
    OpenDestination,
    SaveDestinationAs,
    CloseDestination,
    MakeDestinationSource,
    FileInfo,
    SyncMode,
    // editing
    Undo,
    Cut,
    Copy,
    PasteOver,
    Insert,
    Mix,
    PasteAsNewFile,
    InsertSilence,
    Interpolate,
    InterpolateLeft,
    InterpolateRight,
    Mute,
    SelectAll,
    // transport
    Rewind,
    Forward,
    Play,
    Pause,
    Stop,
    Loop,
    PlayFromHere,
    SpaceKey,
    EnterKey,
    // view
    ZoomIn,
    ZoomOut,
    ZoomOutAll,
    ZoomToMarkers,
    RebuildEnvelope,
    // markers and CD
    AddMarker,
    AddMarkerHere,
    SetMarker,
    DeleteMarkerHere,
    DeleteAllMarkers,
    NextMarker,
    PreviousMarker,
    SelectMarkedRange,
    Quantise,
    Split,
    MarkSilence,
    GainNormalize,
    GainNormalizeScaling,
    // filters
    ImpulseNoise,
    ContinuousNoise,
    HarmonicReject,
    DynamicNoise,
    Declick,
    Denoise,
    Dehum,
    LowPass,
    BandPass,
    HighPass,
    Notch,
    GraphicEq,
    FileConversion,
    Speed,
    Reverb,
    // frame
    ToggleFileBar,
    ToggleFilterBar,
    ToggleTransportBar,
    ToggleMeterBar,
    ToggleStatusBar,
    TimeDisplay,
    Cascade,
    Tile,
    ArrangeIcons,
    Count
};

struct CommandText {
    Cmd id;
    const char* menuText;
    const char* prompt;   // status bar while the pointer rests on it
    const char* toolTip;  // tool bar buttons; empty: the menu text without "&"
    QList<QKeySequence> keys;
    int filterType = -1;  // the filter type id of a filter command
};

// The table, one row per command in Cmd's order.
const QList<CommandText>& CommandTable();
const CommandText& TextOf(Cmd id);
