#pragma once
// "Play List Editor": opens or creates a playlist file, adds, removes and reorders wave files,
// plays the list in order or one file for listening, and saves the list.

#include <string>
#include <vector>

#include <QDialog>

#include "core/audio/TransportState.h"
#include "core/tools/PlaylistFile.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace faceton {
class PlayEngine;
struct Services;
}

class CPlaylistDlg : public QDialog {
    Q_OBJECT
public:
    // path: the chosen playlist file; files: handed over for a file that does not exist yet.
    CPlaylistDlg(faceton::Services& services, faceton::PlayEngine& engine, faceton::TransportState& state,
        const std::string& path, const std::vector<std::string>& files, QWidget* parent = nullptr);
    ~CPlaylistDlg() override;

    // False when the playlist file could not be opened: the editor does not show.
    bool Usable() const { return usable_; }
    const faceton::CPlaylist& List() const { return list_; }
    QListWidget* Items() const { return items_; }
    QLineEdit* NameEdit() const { return name_; }
    QString TotalText() const;
    QPushButton* ListPlayButton() const { return listPlay_; }
    QPushButton* AuditionButton() const { return audition_; }

    void OnAdd();
    void OnRemove();
    void OnMove(bool up);
    void OnSave();
    void OnListPlay();
    void OnAudition();
    void reject() override;

private:
    void StartNextEntry();
    // Plays a file whole as the transport's play; false (state Stopped) when it cannot start.
    bool PlayWhole(const std::string& path);
    void DeviceClosed();
    void Refill(int select);

    faceton::Services& services_;
    faceton::PlayEngine& engine_;
    faceton::TransportState& state_;
    faceton::CPlaylist list_;
    bool usable_ = true;
    int next_ = -1; // next entry of list play; -1: list play off
    QLineEdit* name_;
    QListWidget* items_;
    QLabel* total_;
    QPushButton* listPlay_;
    QPushButton* audition_;
};

// The editor as the commands open it: asks for the playlist file first (cancel: nothing opens).
void RunPlaylistEditor(faceton::Services& services, faceton::PlayEngine& engine, faceton::TransportState& state,
    const std::vector<std::string>& files, QWidget* parent);
