#pragma once
// The main window: menus, the file, filter and transport bars, the level-meter bar, the status
// bar with its five panes and the MDI client area holding the document windows. Commands go to
// the active document window first, then to this window, then to the application.

#include <array>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>

#include "gui/app/Commands.h"
#include "gui/app/FilterCommands.h"

class CKavixApp;
class CChildFrame;
class LevelMeter;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QToolBar;

// What the update rules say about a command.
struct CommandState {
    bool enabled = true;
    bool checked = false;
};

// The client area: a fill colour, else a tiled picture, else the default background.
class CMdiClient : public QMdiArea {
public:
    explicit CMdiClient(QWidget* parent = nullptr);
    void SetFillColour(const QColor& colour);
    void SetBitmap(const QPixmap& picture);

private:
    void Apply();
    QColor fill_;
    QPixmap picture_;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CKavixApp& app);
    ~CMainFrame() override;

    QAction* Action(Cmd id) const { return actions_[static_cast<size_t>(id)]; }
    // The context menu of the document windows ("Play").
    QMenu* ContextMenu() const { return contextMenu_; }
    CMdiClient* Client() const { return client_; }
    CChildFrame* ActiveChild() const;
    std::vector<CChildFrame*> Children() const;
    CChildFrame* ChildOf(const std::string& sourcePath) const;
    QToolBar* FileBar() const { return fileBar_; }
    QToolBar* FilterBar() const { return filterBar_; }
    QToolBar* TransportBar() const { return transportBar_; }
    QDockWidget* MeterBar() const { return meterBar_; }
    LevelMeter* Meter() const { return meter_; }
    // The message pane and the four document panes, left to right.
    QLabel* Pane(int index) const { return panes_[static_cast<size_t>(index)]; }

    // A new document window showing path, or the one that shows it already.
    bool OpenDocumentFile(const std::string& path);
    void ShowStatusText(const std::string& text);
    // Runs a command as the menu would.
    void Dispatch(Cmd id);
    // The update rules, as at idle time.
    void RefreshCommands();
    void RefreshPanes();
    // Placement and bar state from the settings; applied before the window is shown.
    void RestorePlacement();
    void SaveBarState();
    void SavePlacement();
    void AddRecentFile(const std::string& path);
    // The settings changed the panels' colours.
    void SettingsChanged();
    void OpenTimeDisplay();
    // The splash picture, closed after 10 seconds or at the first key or button press.
    void ShowSplash();
    // Shutting down: asks every document; false when one refuses.
    bool CloseAllDocuments();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateBars();
    void CreateStatusBar();
    void UpdateTitle();
    void RebuildRecentMenu();
    CommandState StateOf(Cmd id) const;
    bool HandleFrameCommand(Cmd id);
    void OpenRecent(int index);

    CKavixApp& app_;
    CFilterCommands filters_;
    std::array<QAction*, static_cast<size_t>(Cmd::Count)> actions_ {};
    CMdiClient* client_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    std::vector<QAction*> recentActions_;
    std::vector<QMenu*> documentMenus_;
    QToolBar* fileBar_ = nullptr;
    QToolBar* filterBar_ = nullptr;
    QToolBar* transportBar_ = nullptr;
    QDockWidget* meterBar_ = nullptr;
    LevelMeter* meter_ = nullptr;
    std::array<QLabel*, 5> panes_ {};
    QTimer idleTimer_;
    QWidget* splash_ = nullptr;
    bool refreshing_ = false;
    // A document window while it is being destroyed: the area still lists it, but it is no
    // longer a QMdiSubWindow and must not be asked for anything.
    // Compared by address only.
    const void* dying_ = nullptr;
};

// "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d": flags, show state, minimised x, y, maximised x, y, normal
// left, top, right, bottom. Parse gives false unless the text holds exactly ten numbers.
struct WindowPlacement {
    unsigned flags = 0;
    unsigned showCmd = 1;
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    int left = 0, top = 0, right = 0, bottom = 0;
};
bool ParseWindowPlacement(const std::string& text, WindowPlacement& placement);
std::string FormatWindowPlacement(const WindowPlacement& placement);

// The texts of the document panes.
QString ChannelsPaneText(int channels);
QString RatePaneText(int sampleRate);
QString SelectionPaneText(double seconds);
