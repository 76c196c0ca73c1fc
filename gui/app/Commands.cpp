/*
 * Holds the fixed table of commands with their German menu texts, status bar prompts, tool tips,
 * key sequences and filter type ids. It is built once, on first use, and then read through
 * CommandTable for a walk over the rows or through TextOf for a single row. Both rely on one rule:
 * a row's position equals the numeric value of its Cmd, so a lookup is a plain index. The main
 * window makes its actions from the rows, and a filter type of 0 or more marks the commands that
 * open a filter dialog.
 */
#include "gui/app/Commands.h"

#include <cassert>

namespace {

// Takes a QKeyCombination so that both forms in the table fit without a cast: a modifier joined to
// a key, such as ctrl | Qt::Key_O, and a bare key such as Qt::Key_F1, which converts implicitly.
QKeySequence Key(QKeyCombination key)
{
    // One combination makes a sequence of one key press. A command with two accelerators lists two
    // sequences; both keys in one sequence would have to be pressed one after the other.
    return QKeySequence(key);
}

// Returns the rows by value for CommandTable to keep. The texts are string literals and outlive
// the list. They contain umlauts, so code that shows them must decode them as UTF-8, as the main
// window does with QString::fromUtf8. An "&" makes the next letter the menu mnemonic.
QList<CommandText> BuildTable()
{
    using K = QList<QKeySequence>;
    // A key combination may stand in one row only: when two enabled actions of a window share a
    // shortcut, Qt reports it as ambiguous and triggers neither.
    const auto ctrl = Qt::CTRL;
    const auto shift = Qt::SHIFT;
    // A new command needs its row at the place its enumerator has in Cmd; Cmd::Count closes the
    // enum and has no row. The first key sequence of a row is the one a menu shows, so Cut
    // displays Ctrl+X while Shift+Delete works as well. Return and Enter are two different keys to
    // Qt, hence both in EnterKey's row. Rows without a last number keep filterType at -1.
    // FileConversion has the valid type 0, so tests must compare with >= 0 and not take 0 for
    // none.
    return {
        {Cmd::OpenSource, "&Quelle öffnen...", "Eine Wavedatei als Quelle öffnen.", "Quelle öffnen",
            K {Key(ctrl | Qt::Key_O)}},
        {Cmd::DeleteFiles, "Dateien &löschen...", "Wavedateien mit ihren Hüllkurvendateien löschen.", "", {}},
        {Cmd::Settings, "Ei&nstellungen...", "Einstellungen des Programms ändern.", "", {}},
        {Cmd::AudioDevices, "Audio IO &Geräte...", "Audiogeräte für Wiedergabe und Aufnahme wählen.", "", {}},
        {Cmd::Record, "&Aufnahme...", "Audiodatei aufnehmen.", "Aufnahme", K {Key(ctrl | Qt::Key_R)}},
        {Cmd::Playlist, "&Playliste öffnen...", "Eine Playliste öffnen und bearbeiten.", "", {}},
        {Cmd::Exit, "B&eenden", "Das Programm beenden; geänderte Dateien werden zum Speichern angeboten.", "",
            {}},
        {Cmd::Help, "&Aufnahme restaurieren", "Hilfe zum Restaurieren einer Aufnahme anzeigen.", "", {}},
        {Cmd::HelpTopics, "&Hilfethemen", "Die Hilfe zum Programm anzeigen.", "Hilfe", K {Key(Qt::Key_F1)}},
        {Cmd::About, "&Über Faceton...", "Programminformationen, Versionsnummer und Copyright anzeigen.", "",
            {}},
        {Cmd::TipOfDay, "Ti&p des Tages...", "Zeigt den Tip des Tages an.",
            "Tip des Tages Dialogfenster aufrufen.", {}},

        {Cmd::CloseSource, "Quelle s&chließen", "Die Quelldatei und ihr Fenster schließen.", "", {}},
        {Cmd::OpenDestination, "&Ziel öffnen...", "Eine Wavedatei als Ziel öffnen.", "", {}},
        {Cmd::SaveDestinationAs, "Ziel speichern &als...", "Die Zieldatei unter einem neuen Namen speichern.",
            "Ziel speichern als", K {Key(ctrl | Qt::Key_S)}},
        {Cmd::CloseDestination, "Ziel schließe&n", "Die Zieldatei schließen.", "", {}},
        {Cmd::MakeDestinationSource, "Ziel zur Quelle &machen...",
            "Die Zieldatei als Quelle eines neuen Fensters öffnen.", "", {}},
        {Cmd::FileInfo, "Datei &Info...", "Informationen über die Datei der aktiven Anzeige zeigen.", "", {}},
        {Cmd::SyncMode, "Syn&chronisation", "Quelle und Ziel synchron bearbeiten und anzeigen.", "", {}},

        {Cmd::Undo, "&Rückgängig", "Die letzte Änderung der Datei rückgängig machen.", "",
            K {Key(ctrl | Qt::Key_Z)}},
        {Cmd::Cut, "Aus&schneiden", "Den markierten Bereich aus der Datei entfernen.", "Ausschneiden",
            K {Key(ctrl | Qt::Key_X), Key(shift | Qt::Key_Delete)}},
        {Cmd::Copy, "&Kopieren", "Den markierten Bereich in die Zwischenablage kopieren.", "Kopieren",
            K {Key(ctrl | Qt::Key_C), Key(ctrl | Qt::Key_Insert)}},
        {Cmd::PasteOver, "Überkleben", "Den markierten Bereich mit der Zwischenablage überschreiben.",
            "Überkleben", K {Key(ctrl | Qt::Key_V), Key(shift | Qt::Key_Insert)}},
        {Cmd::Insert, "Einfügen", "Die Zwischenablage am Anfang der Markierung einfügen.", "", {}},
        {Cmd::Mix, "Mischen...", "Die Zwischenablage in den markierten Bereich mischen.", "", {}},
        {Cmd::PasteAsNewFile, "als neue Datei...", "Die Zwischenablage als neue Datei speichern und öffnen.",
            "", {}},
        {Cmd::InsertSilence, "Stille...", "Stille in die Datei einfügen.", "", {}},
        {Cmd::Interpolate, "Interpolieren", "Den markierten Bereich aus seiner Umgebung interpolieren.", "",
            K {Key(Qt::Key_I)}},
        {Cmd::InterpolateLeft, "Interpolieren links", "Den markierten Bereich im linken Kanal interpolieren.",
            "", K {Key(shift | Qt::Key_I)}},
        {Cmd::InterpolateRight, "Interpolieren rechts",
            "Den markierten Bereich im rechten Kanal interpolieren.", "", K {Key(ctrl | Qt::Key_I)}},
        {Cmd::Mute, "Stummschalten", "Den markierten Bereich stummschalten.", "", {}},
        {Cmd::SelectAll, "Alles aus&wählen", "Die ganze Datei markieren.", "", K {Key(ctrl | Qt::Key_A)}},

        {Cmd::Rewind, "&Zurückspulen", "Zum Anfang der Datei zurückspulen.", "Zurückspulen", {}},
        {Cmd::Forward, "&Vorspulen", "Zum Ende der Datei vorspulen.", "Vorspulen", {}},
        {Cmd::Play, "Star&t", "Gewählte Datei abspielen.", "Play", {}},
        {Cmd::Pause, "&Unterbrechen", "Gewählte Datei unterbrechen.", "Pause", {}},
        {Cmd::Stop, "Sto&p", "Abspielen der gewählten Datei stoppen.", "Stop", {}},
        {Cmd::Loop, "Sch&leife", "Markierten Bereich in einer Schleife abspielen.", "Loop Play", {}},
        {Cmd::PlayFromHere, "Von hier abspielen", "Abspielen von der Cursorposition.", "", {}},
        {Cmd::SpaceKey, "Abspielen/Stop", "Abspielen oder Stoppen.", "", K {Key(Qt::Key_Space)}},
        {Cmd::EnterKey, "Pause", "Abspielen unterbrechen.", "", K {Key(Qt::Key_Return), Key(Qt::Key_Enter)}},

        {Cmd::ZoomIn, "Zoom &In", "In einen gewählten Bereich einer Audiodatei hineinzoomen.", "Zoom In", {}},
        {Cmd::ZoomOut, "Zoom &Out", "Zum letzten gewählten Bereich einer Audiodatei hinauszoomen.",
            "Zoom Out", {}},
        {Cmd::ZoomOutAll, "Zoom Out &komplett", "Zur Gesamtansicht aus der Wavedatei herauszoomen. ", "", {}},
        {Cmd::ZoomToMarkers, "Zoom To &Markers", "Auf den Bereich zwischen den Markern zoomen.", "", {}},
        {Cmd::RebuildEnvelope, "&Hüllkurve erneuern", "Hüllkurve zur Anzeige der Wavedatei neu erstellen.",
            "", {}},

        {Cmd::AddMarker, "&Marker hinzufügen", "Einen Marker am Anfang der Markierung setzen.", "", {}},
        {Cmd::AddMarkerHere, "Marker hinzufügen", "Einen Marker an der Cursorposition setzen.", "", {}},
        {Cmd::SetMarker, "Marker &setzen", "Einen Marker an der Abspielposition setzen.", "",
            K {Key(Qt::Key_M)}},
        {Cmd::DeleteMarkerHere, "Marker löschen", "Den Marker an der Cursorposition löschen.", "", {}},
        {Cmd::DeleteAllMarkers, "Alle Marker &löschen", "Alle Marker der Datei löschen.", "", {}},
        {Cmd::NextMarker, "Zum &nächsten Marker", "Zum nächsten Marker gehen.", "", K {Key(Qt::Key_N)}},
        {Cmd::PreviousMarker, "Zum &vorherigen Marker", "Zum vorherigen Marker gehen.", "",
            K {Key(shift | Qt::Key_N)}},
        {Cmd::SelectMarkedRange, "Markierten Bereich &auswählen",
            "Den Bereich zwischen zwei Markern markieren.", "", {}},
        {Cmd::Quantise, "&Quantisieren für CD Audio ", "Alle Marker auf CD-Blockgrenzen verschieben.", "",
            {}},
        {Cmd::Split, "&Datei zerstückeln", "Die Datei an den Markern in einzelne Dateien aufteilen.", "", {}},
        {Cmd::MarkSilence, "Stille &finden und markieren...",
            "Stille Stellen der Quelldatei mit Markern versehen.", "", {}},
        {Cmd::GainNormalize, "&Gain Normalize...", "Die Spitzenamplitude auf 0 dB anheben.", "", {}},
        {Cmd::GainNormalizeScaling, "Gain Normalize &Skalierung...",
            "Die Spitzenamplitude auf einen gewählten Pegel anheben.", "", {}},

        {Cmd::ImpulseNoise, "&Impulse Noise...", "Knacksen und Knistern entfernen.", "Impulse Noise", {}, 15},
        {Cmd::ContinuousNoise, "&Continuous Noise...", "Gleichmäßiges Rauschen entfernen.",
            "Continuous Noise", {}, 8},
        {Cmd::HarmonicReject, "Harmonic &Reject...", "Brummen und seine Oberwellen entfernen.",
            "Harmonic Reject", {}, 22},
        {Cmd::DynamicNoise, "&Dynamic Noise...", "Hintergrundrauschen zwischen lauten Stellen entfernen.",
            "Dynamic Noise", {}, 18},
        {Cmd::Declick, "Declic&k...", "Knackser und Knistern modellbasiert reparieren.", "Declick", {}, 30},
        {Cmd::Denoise, "De&noise...", "Rauschen statistisch vermindern (Rauschprofil).", "Denoise", {}, 31},
        {Cmd::Dehum, "Deh&um...", "Brummen mit allen Oberwellen präzise entfernen.", "Dehum", {}, 32},
        {Cmd::LowPass, "&Low Pass...", "Tiefpassfilter.", "Low Pass", {}, 19},
        {Cmd::BandPass, "&BandPass...", "Bandpassfilter.", "Band Pass", {}, 11},
        {Cmd::HighPass, "&High Pass...", "Hochpassfilter.", "High Pass", {}, 12},
        {Cmd::Notch, "Notch...", "Kerbfilter.", "Notch", {}, 13},
        {Cmd::GraphicEq, "Graphic &Equalizer...", "Grafischer Equalizer.", "Graphic Equalizer", {}, 20},
        {Cmd::FileConversion, "Datei&konvertierung...", "Kanäle der Datei umwandeln.", "Dateikonvertierung",
            {}, 0},
        {Cmd::Speed, "Ge&schwindigkeit...", "Die Abspielgeschwindigkeit ändern.", "Geschwindigkeit", {}, 21},
        {Cmd::Reverb, "&Reverb...", "Nachhall hinzufügen.", "Reverb", {}, 23},

        {Cmd::ToggleFileBar, "&Dateileiste", "Dateileiste zeigen oder verstecken.", "", {}},
        {Cmd::ToggleFilterBar, "&Filterleiste", "Filterleiste zeigen oder verstecken.", "", {}},
        {Cmd::ToggleTransportBar, "&Transportfeld", "Abspiel- und Aufnahmekontrolle zeigen oder verstecken.",
            "", {}},
        {Cmd::ToggleMeterBar, "&VU Meter", "VU Meter zeigen oder verstecken.", "", {}},
        {Cmd::ToggleStatusBar, "&Statusleiste", "Statusleiste zeigen oder verstecken.", "", {}},
        {Cmd::TimeDisplay, "&Zeit Display", "Time Display Fenster öffnen.", "", {}},
        {Cmd::Cascade, "Über&lappend", "Fenster überlappend anordnen.", "", {}},
        {Cmd::Tile, "&Anpassen", "Fenster nebeneinander anordnen.", "", {}},
        {Cmd::ArrangeIcons, "An&ordnen", "Symbole am unteren Fensterrand anordnen.", "", {}},
    };
}

} // namespace

// The reference stays valid until the program ends, so callers may hold on to rows and to the text
// pointers in them.
const QList<CommandText>& CommandTable()
{
    // The lambda runs on the first call, and C++ makes this initialisation thread-safe. As the
    // table is const, nobody can reorder it later and break the index rule.
    static const QList<CommandText> table = [] {
        QList<CommandText> rows = BuildTable();
        // Checks the order where the table is made. If the Settings row at index 2 were left out,
        // AudioDevices would sit there and stop a debug build. With NDEBUG the assert is compiled
        // out, so run a debug build after changing Cmd or the rows.
        for (int i = 0; i < rows.size(); ++i)
            assert(static_cast<int>(rows[i].id) == i);
        return rows;
    }();
    return table;
}

// TextOf(Cmd::Record) reads row 4, the value of that enumerator. Cmd::Count is not a valid
// argument, being one past the last row; menu code that uses it as a separator mark has to sort it
// out first.
const CommandText& TextOf(Cmd id) { return CommandTable()[static_cast<int>(id)]; }
