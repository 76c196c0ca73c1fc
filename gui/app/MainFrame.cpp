/*
 * Runs the main window: it turns the command table into one shared QAction per command, places
 * these in menus and tool bars, and routes what they trigger. Dispatch offers a command to an open
 * record dialog, then to the active document window, then to the frame and last to the
 * application. RefreshCommands writes the enabled, checked and visible states back to the same
 * actions, on a timer, before a menu opens and after document changes. The current document is
 * found through ActiveChild, which passes over a window under destruction, noted in dying_. Window
 * placement, bar layout and recent files are kept in the settings store.
 */
#include "gui/app/MainFrame.h"

#include <cstdio>
#include <filesystem>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/doc/CKavixDoc.h"
#include "core/filters/FilterRun.h"
#include "core/platform/Services.h"
#include "core/wave/DiskSpace.h"
#include "gui/app/Application.h"
#include "gui/app/ChildFrame.h"
#include "gui/app/Pictures.h"
#include "gui/app/QtPrompter.h"
#include "gui/dialogs/RecordDlg.h"
#include "gui/view/LevelMeter.h"
#include "gui/view/TimeDisplay.h"

namespace settings = faceton::settings;

namespace {

// Five refreshes a second pick up changes for which no signal is connected here, such as the free
// disk space.
constexpr int kIdleRefreshMs = 200;
constexpr int kSplashMs = 10000;
// Both keys lie in the tool bar section. Under a changed key the stored layout would not be found
// and the bars would start in their default places.
constexpr const char* kBarStateKey = "BarState";
constexpr const char* kStatusBarKey = "StatusBar";

// Commands that work only in a document window; the main window without one hides them.
bool IsDocumentCommand(Cmd id)
{
    // An application command that is missing from this list counts as a document command, and
    // StateOf then disables it while no document is open. Extend the list together with Cmd.
    switch (id) {
    case Cmd::OpenSource:
    case Cmd::DeleteFiles:
    case Cmd::Settings:
    case Cmd::AudioDevices:
    case Cmd::Record:
    case Cmd::Playlist:
    case Cmd::Exit:
    case Cmd::Help:
    case Cmd::HelpTopics:
    case Cmd::About:
    case Cmd::TipOfDay:
    case Cmd::ToggleFileBar:
    case Cmd::ToggleFilterBar:
    case Cmd::ToggleTransportBar:
    case Cmd::ToggleMeterBar:
    case Cmd::ToggleStatusBar:
    case Cmd::TimeDisplay:
    case Cmd::Cascade:
    case Cmd::Tile:
    case Cmd::ArrangeIcons: return false;
    // Filter commands have a type of 0 or more and follow StateOf's own rules. MarkSilence has no
    // type in the table, so it counts as a document command although it too opens a filter dialog.
    default: return TextOf(id).filterType < 0;
    }
}

// Falls back to the menu text without its mnemonic mark: CloseSource has an empty tool tip, so
// "Quelle s&chließen" becomes "Quelle schließen".
QString ToolTipOf(const CommandText& text)
{
    if (*text.toolTip)
        return QString::fromUtf8(text.toolTip);
    return QString::fromUtf8(text.menuText).remove('&');
}

QLabel* MakePane(const QString& widthText, QWidget* parent)
{
    auto* pane = new QLabel(parent);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setAlignment(Qt::AlignCenter);
    // The sample text reserves the room, so that the status bar does not shift as values change. A
    // sample 60 pixels wide gives a minimum of 72; a longer text can still widen the pane.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(widthText) + 12);
    return pane;
}

// Two raised lines to take a docked bar by; the dock moves it, so mouse events pass through.
class BarGripper : public QWidget {
public:
    // Seven pixels hold the two line pairs on rows 2 to 5, with two free rows above and one below.
    explicit BarGripper(QWidget* parent) : QWidget(parent) { setFixedHeight(7); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // A light line with a dark one right below it looks raised. The pairs take rows 2 and 3,
        // then 4 and 5; at a width of 100 they run from x = 3 to 96, which leaves three pixels
        // free on both sides.
        for (int y : {2, 4}) {
            painter.setPen(palette().color(QPalette::Light));
            painter.drawLine(3, y, width() - 4, y);
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawLine(3, y + 1, width() - 4, y + 1);
        }
    }
};

} // namespace

CMdiClient::CMdiClient(QWidget* parent) : QMdiArea(parent) { }

// A valid colour takes precedence over the picture. An invalid QColor switches the fill off and
// brings back the picture, which is kept meanwhile.
void CMdiClient::SetFillColour(const QColor& colour)
{
    fill_ = colour;
    Apply();
}

// While a fill colour is set the picture is stored but not seen. A null pixmap without a colour
// leaves the palette's dark brush.
void CMdiClient::SetBitmap(const QPixmap& picture)
{
    picture_ = picture;
    Apply();
}

void CMdiClient::Apply()
{
    // A brush with a picture tiles it from the area's top-left corner.
    if (fill_.isValid())
        setBackground(fill_);
    else if (!picture_.isNull())
        setBackground(QBrush(picture_));
    else
        setBackground(palette().brush(QPalette::Dark));
}

CMainFrame::CMainFrame(CKavixApp& app)
    : app_(app)
    , filters_(
          app.Runs(),
          [this]() -> faceton::CKavixDoc* {
              // Looked up at each call, so a filter dialog follows the window that is active then.
              // The lambda must not run during construction, because client_ is created later, in
              // the constructor's body.
              CChildFrame* child = ActiveChild();
              return child ? &child->Document() : nullptr;
          },
          this)
{
    setObjectName("MainFrame");
    setWindowTitle(kProgramTitle);
    setWindowIcon(ProgramIcon());
    client_ = new CMdiClient(this);
    client_->SetBitmap(BackgroundPicture());
    client_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(client_);
    // Qt also sends this with a null window when the last active one is deactivated, so the slot
    // ignores the argument and asks ActiveChild again.
    connect(client_, &QMdiArea::subWindowActivated, this, [this] {
        UpdateTitle();
        RefreshCommands();
        RefreshPanes();
    });
    // The actions come first: menus and bars fetch them through Action(id). The refresh also needs
    // the bars and panes made here, so the timer starts after all four calls.
    CreateActions();
    CreateMenus();
    CreateBars();
    CreateStatusBar();
    resize(1000, 700);
    setAcceptDrops(true);
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        RefreshCommands();
        RefreshPanes();
    });
    idleTimer_.start(kIdleRefreshMs);
}

CMainFrame::~CMainFrame()
{
    // Stopped before the windows go, so that no timed refresh meets a partly dismantled frame.
    idleTimer_.stop();
    // The document windows go before the application's records they refer to, without the
    // refresh their closing would otherwise run on a half-destroyed window.
    for (QMdiSubWindow* sub : client_->subWindowList()) {
        sub->disconnect(this);
        delete sub;
    }
}

void CMainFrame::CreateActions()
{
    for (const CommandText& text : CommandTable()) {
        auto* action = new QAction(QString::fromUtf8(text.menuText), this);
        action->setStatusTip(QString::fromUtf8(text.prompt));
        action->setToolTip(ToolTipOf(text));
        if (!text.keys.isEmpty())
            action->setShortcuts(text.keys);
        // The test lets type 0 through, which belongs to FileConversion.
        if (text.filterType >= 0)
            action->setData(text.filterType);
        const QIcon icon = ButtonIcon(text.id);
        if (!icon.isNull())
            action->setIcon(icon);
        // The icons are meant for the tool bars; the same action appears in a menu with its text
        // alone.
        action->setIconVisibleInMenu(false);
        const Cmd id = text.id;
        connect(action, &QAction::triggered, this, [this, id] { Dispatch(id); });
        // The enumerator's value is the array index, as in the command table, so Action(id) needs
        // no search.
        actions_[static_cast<size_t>(id)] = action;
        addAction(action); // accelerators work without the action being in a visible menu
    }
    // Qt flips a checkable action on the click, before triggered is sent. The refresh at the end
    // of Dispatch then sets the true state: if Record is clicked and no dialog opens, its check
    // mark goes away again.
    for (Cmd id : {Cmd::SyncMode, Cmd::Loop, Cmd::Play, Cmd::Pause, Cmd::Record, Cmd::ToggleFileBar, Cmd::ToggleFilterBar,
             Cmd::ToggleTransportBar, Cmd::ToggleMeterBar, Cmd::ToggleStatusBar})
        Action(id)->setCheckable(true);
}

void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();
    // Cmd::Count stands for a separator in the item lists, since it is no real command. Menus
    // marked documentOnly are collected so that RefreshCommands can hide them as a whole.
    auto addMenu = [&](const char* title, std::initializer_list<Cmd> items, bool documentOnly) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(title));
        for (Cmd id : items) {
            if (id == Cmd::Count)
                menu->addSeparator();
            else
                menu->addAction(Action(id));
        }
        // Refreshing right before the menu shows spares the user states up to one timer interval
        // old.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommands);
        if (documentOnly)
            documentMenus_.push_back(menu);
        return menu;
    };
    constexpr Cmd sep = Cmd::Count;
    fileMenu_ = addMenu("&Datei",
        {Cmd::OpenSource, Cmd::CloseSource, sep, Cmd::OpenDestination, Cmd::SaveDestinationAs,
            Cmd::CloseDestination, Cmd::MakeDestinationSource, sep, Cmd::FileInfo, Cmd::DeleteFiles, sep,
            Cmd::Playlist, Cmd::Record, Cmd::AudioDevices, Cmd::Settings},
        false);
    // The recent files go between this separator and the next one. While there are none the two
    // stand side by side, and QMenu collapses them into one by default.
    recentSeparator_ = fileMenu_->addSeparator();
    fileMenu_->addSeparator();
    fileMenu_->addAction(Action(Cmd::Exit));

    QMenu* edit = addMenu("&Bearbeiten", {Cmd::Undo, sep, Cmd::Cut, Cmd::Copy}, true);
    QMenu* paste = edit->addMenu("&Einfügen");
    for (Cmd id : {Cmd::PasteOver, Cmd::Insert, Cmd::Mix, Cmd::PasteAsNewFile, Cmd::InsertSilence, Cmd::Interpolate})
        paste->addAction(Action(id));
    // The submenu is made without addMenu's help, so it needs its own connection for the refresh.
    connect(paste, &QMenu::aboutToShow, this, &CMainFrame::RefreshCommands);
    edit->addSeparator();
    // Both arms of the conditional must have the same type. addSeparator returns an action and
    // this addAction returns nothing, hence the cast to void.
    for (Cmd id : {Cmd::SelectAll, sep, Cmd::Rewind, Cmd::Forward, sep, Cmd::SyncMode})
        id == sep ? (void)edit->addSeparator() : edit->addAction(Action(id));

    // Stays visible without a document because of the bar switches and the time display;
    // RefreshCommands hides its zoom and envelope commands one by one.
    addMenu("&Ansicht",
        {Cmd::ZoomIn, Cmd::ZoomOut, Cmd::ZoomOutAll, Cmd::ZoomToMarkers, Cmd::RebuildEnvelope, sep,
            Cmd::ToggleFileBar, Cmd::ToggleFilterBar, Cmd::ToggleTransportBar, Cmd::ToggleMeterBar,
            Cmd::ToggleStatusBar, sep, Cmd::TimeDisplay},
        false);
    addMenu("&Abspielen", {Cmd::Play, Cmd::Pause, Cmd::Stop, Cmd::Loop}, true);
    addMenu("&Marker",
        {Cmd::AddMarker, Cmd::SetMarker, Cmd::DeleteAllMarkers, sep, Cmd::NextMarker, Cmd::PreviousMarker, sep,
            Cmd::SelectMarkedRange},
        true);
    addMenu("&CD-Prep", {Cmd::Quantise, Cmd::Split, Cmd::MarkSilence, sep, Cmd::GainNormalize, Cmd::GainNormalizeScaling},
        true);
    addMenu("&Filter",
        {Cmd::ImpulseNoise, Cmd::ContinuousNoise, Cmd::HarmonicReject, Cmd::DynamicNoise, Cmd::Declick,
            Cmd::Denoise, Cmd::Dehum, sep, Cmd::LowPass, Cmd::BandPass, Cmd::HighPass, sep, Cmd::GraphicEq,
            Cmd::Speed},
        false);
    addMenu("&Effekte", {Cmd::Reverb, Cmd::FileConversion}, false);
    addMenu("&Fenster", {Cmd::Cascade, Cmd::Tile, Cmd::ArrangeIcons}, true);
    // The tip of the day heads the help menu, set off by a separator.
    addMenu("&Hilfe", {Cmd::TipOfDay, sep, Cmd::HelpTopics, Cmd::Help, sep, Cmd::About}, false);

    contextMenu_ = new QMenu("Play", this);
    // The context menu has actions of its own because some texts differ, such as "Paste Over" for
    // the command called "Überkleben". They dispatch the same id and copy the enabled state
    // whenever the shared action reports a change. With the copy as the connection's context, the
    // link ends when the copy is deleted.
    auto addContext = [this](const char* text, Cmd id) {
        auto* action = contextMenu_->addAction(QString::fromUtf8(text));
        action->setStatusTip(Action(id)->statusTip());
        connect(action, &QAction::triggered, this, [this, id] { Dispatch(id); });
        connect(Action(id), &QAction::changed, action, [action, source = Action(id)] {
            action->setEnabled(source->isEnabled());
        });
    };
    addContext("Von hier abspielen", Cmd::PlayFromHere);
    contextMenu_->addSeparator();
    addContext("Zoom In", Cmd::ZoomIn);
    addContext("Zoom Out", Cmd::ZoomOut);
    addContext("Zoom Out komplett", Cmd::ZoomOutAll);
    contextMenu_->addSeparator();
    addContext("Kopieren", Cmd::Copy);
    addContext("Paste Over", Cmd::PasteOver);
    addContext("Stummschalten", Cmd::Mute);
    contextMenu_->addSeparator();
    addContext("Marker hinzufügen", Cmd::AddMarkerHere);
    addContext("Marker löschen", Cmd::DeleteMarkerHere);
    // Comes after the file menu and its separators are built, since it looks up its insertion
    // point there.
    RebuildRecentMenu();
}

void CMainFrame::CreateBars()
{
    auto makeBar = [this](const char* name, const char* title, std::initializer_list<Cmd> items) {
        auto* bar = new QToolBar(QString::fromUtf8(title), this);
        // QMainWindow identifies a bar in its saved state by object name. A new name makes
        // restoreState pass over the stored position.
        bar->setObjectName(name);
        bar->setIconSize(QSize(20, 20));
        for (Cmd id : items) {
            if (id == Cmd::Count)
                bar->addSeparator();
            else
                bar->addAction(Action(id));
        }
        return bar;
    };
    constexpr Cmd sep = Cmd::Count;
    transportBar_ = makeBar("TransportBar", "Transportfeld",
        {Cmd::Rewind, Cmd::Pause, Cmd::Forward, sep, Cmd::Record, Cmd::Stop, Cmd::Play, Cmd::Loop, sep, Cmd::ZoomIn,
            Cmd::ZoomOut});
    fileBar_ = makeBar("FileBar", "Dateileiste",
        {Cmd::OpenSource, Cmd::SaveDestinationAs, Cmd::Cut, Cmd::Copy, Cmd::PasteOver, Cmd::HelpTopics});
    filterBar_ = makeBar("FilterBar", "Filterleiste",
        {Cmd::ImpulseNoise, Cmd::ContinuousNoise, Cmd::HarmonicReject, Cmd::DynamicNoise, Cmd::Declick,
            Cmd::Denoise, Cmd::Dehum, sep, Cmd::LowPass, Cmd::BandPass, Cmd::HighPass, Cmd::Notch, sep,
            Cmd::GraphicEq, Cmd::FileConversion, sep, Cmd::Speed, sep, Cmd::Reverb});
    // The transport bar with the file bar to its right on one row, the filter bar on a row below.
    addToolBar(Qt::TopToolBarArea, transportBar_);
    addToolBar(Qt::TopToolBarArea, fileBar_);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, filterBar_);

    // The meter writes its own "Peak dB" heading; the bar itself shows only a gripper.
    meterBar_ = new QDockWidget("VU Meter", this);
    meterBar_->setTitleBarWidget(new BarGripper(meterBar_));
    meterBar_->setObjectName("LevelMeterBar");
    meterBar_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    // Without the closable feature the dock offers no close button; ToggleMeterBar is the command
    // that hides it.
    meterBar_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    meter_ = new LevelMeter(meterBar_);
    meterBar_->setWidget(meter_);
    addDockWidget(Qt::RightDockWidgetArea, meterBar_);
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    panes_[0] = new QLabel("Fertig", bar);
    panes_[0]->setIndent(3);
    bar->addWidget(panes_[0], 1);
    // Samples for panes 1 to 4: channels, sample rate, selection length and free disk space. Pane
    // 0 has the stretch factor and takes the rest of the width.
    const char* widths[4] = {"Stereo", "44,100 kHz", "999,99 ms", "0000,00 MB"};
    for (int i = 1; i < 5; ++i) {
        panes_[static_cast<size_t>(i)] = MakePane(QString::fromUtf8(widths[i - 1]), bar);
        // Permanent widgets stay visible while a status tip is shown; the tip covers pane 0, which
        // is a normal widget.
        bar->addPermanentWidget(panes_[static_cast<size_t>(i)]);
    }
}

CChildFrame* CMainFrame::ActiveChild() const
{
    QMdiSubWindow* sub = client_->activeSubWindow();
    // Compares addresses only. In the destroyed handler the listed window is no longer a
    // QMdiSubWindow, so calling widget() on it would be undefined.
    if (!sub || static_cast<const void*>(sub) == dying_) {
        // An inactive main window (a dialog in front) still has a current document window.
        sub = nullptr;
        // The history ends with the window activated last, so the loop runs to the end and keeps
        // the last match. With A, B, C in the history and C dying, the result is B.
        for (QMdiSubWindow* listed : client_->subWindowList(QMdiArea::ActivationHistoryOrder))
            if (static_cast<const void*>(listed) != dying_)
                sub = listed;
    }
    return sub ? qobject_cast<CChildFrame*>(sub->widget()) : nullptr;
}

// Returns a list of its own, so callers can close windows while they walk it. The dying check
// comes before widget() is called.
std::vector<CChildFrame*> CMainFrame::Children() const
{
    std::vector<CChildFrame*> children;
    for (QMdiSubWindow* sub : client_->subWindowList())
        if (auto* child
            = static_cast<const void*>(sub) == dying_ ? nullptr : qobject_cast<CChildFrame*>(sub->widget()))
            children.push_back(child);
    return children;
}

CChildFrame* CMainFrame::ChildOf(const std::string& sourcePath) const
{
    for (CChildFrame* child : Children()) {
        std::error_code error;
        const std::string& existing = child->Document().SourcePath();
        // Equal strings settle the common case. Otherwise equivalent recognises one file under two
        // spellings, such as "a.wav" and "./a.wav"; with the error argument it yields false
        // instead of throwing when a path cannot be resolved.
        if (existing == sourcePath || std::filesystem::equivalent(existing, sourcePath, error))
            return child;
    }
    return nullptr;
}

bool CMainFrame::OpenDocumentFile(const std::string& path)
{
    // A source has at most one window here: opening it again brings the existing one to the front
    // and counts as success.
    if (CChildFrame* existing = ChildOf(path)) {
        client_->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(existing->parentWidget()));
        return true;
    }
    faceton::Prompter& prompter = app_.GetServices().prompter;
    // Opens the file for reading merely to see whether that works. A failure is reported before a
    // window is made or the recent list changes.
    if (FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else {
        prompter.ShowMessage("Die Datei " + path + " kann nicht geöffnet werden.", "", faceton::MsgIcon::Error);
        return false;
    }
    auto* child = new CChildFrame(app_, path);
    QMdiSubWindow* sub = client_->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(ProgramIcon());
    connect(child, &CChildFrame::stateChanged, this, [this] {
        RefreshCommands();
        RefreshPanes();
    });
    // destroyed comes from ~QObject: the window is listed still, but only its QObject is left.
    connect(sub, &QObject::destroyed, this, [this](QObject* gone) {
        // Set just for the length of this handler. Left set, the address could later match a new
        // window allocated at the same place, and ActiveChild would pass over it.
        dying_ = static_cast<const void*>(gone);
        UpdateTitle();
        RefreshCommands();
        RefreshPanes();
        dying_ = nullptr;
    });
    AddRecentFile(path);
    sub->showMaximized();
    // Deleting the subwindow takes the child and its document along, and the destroyed handler
    // above then refreshes the frame for the remaining windows.
    if (child->InitialUpdate() != 0) {
        delete sub;
        return false;
    }
    client_->setActiveSubWindow(sub);
    child->ViewChanged();
    UpdateTitle();
    return true;
}

void CMainFrame::UpdateTitle()
{
    CChildFrame* child = ActiveChild();
    // The arg call with two strings replaces both marks in one pass, so a "%1" or "%2" inside a
    // file name is left as it is.
    setWindowTitle(child ? QStringLiteral("%1 - [%2]").arg(kProgramTitle, child->windowTitle()) : QString(kProgramTitle));
}

void CMainFrame::ShowStatusText(const std::string& text)
{
    // A temporary message hides pane 0, so it has to go before the new text can be seen.
    statusBar()->clearMessage();
    panes_[0]->setText(QString::fromStdString(text));
    // Paints at once instead of waiting for the event loop, so the text appears even if the caller
    // goes straight on with long work.
    statusBar()->repaint();
}

namespace {

// While the record dialog is open the transport's commands work its buttons.
bool RouteToRecorder(CRecordDlg* dialog, Cmd id)
{
    // False passes the command on to the usual route. With the dialog open that holds for
    // everything but the five transport commands below; note that Play starts the recording and
    // Pause the preview.
    if (!dialog)
        return false;
    switch (id) {
    case Cmd::Play: dialog->OnRecord(); return true;
    case Cmd::Pause: dialog->OnPreview(); return true;
    case Cmd::Stop: dialog->OnStop(); return true;
    case Cmd::Rewind: dialog->OnRewind(); return true;
    case Cmd::Forward: dialog->OnFastForward(); return true;
    default: return false;
    }
}

} // namespace

// The order sets the priority: the first receiver that accepts a command ends the search. The
// paths all finish with a refresh, so that buttons and menus match the new state at once.
void CMainFrame::Dispatch(Cmd id)
{
    if (RouteToRecorder(app_.RecordDialog(), id)) {
        RefreshCommands();
        return;
    }
    // The handled command may have closed the window, so child is not used after Handle.
    if (CChildFrame* child = ActiveChild(); child && child->Handle(id)) {
        RefreshCommands();
        return;
    }
    // What nobody handles ends in the default branch without effect, for example Play with neither
    // a document nor a record dialog.
    if (!HandleFrameCommand(id)) {
        switch (id) {
        case Cmd::OpenSource: app_.OnOpenSource(); break;
        case Cmd::DeleteFiles: app_.OnDeleteFiles(); break;
        case Cmd::Settings: app_.OnSettings(); break;
        case Cmd::About: app_.OnAbout(); break;
        case Cmd::AudioDevices: app_.OnAudioDevices(); break;
        case Cmd::Record: app_.OnRecord(); break;
        case Cmd::Playlist: app_.OpenPlaylist({}); break;
        case Cmd::TipOfDay: app_.OnTipOfDay(); break;
        case Cmd::Help: app_.OnHelp(7); break;
        case Cmd::HelpTopics: app_.OnHelp(2); break;
        // Goes through closeEvent, so a document that refuses to close also keeps the program
        // running.
        case Cmd::Exit: close(); break;
        default: break;
        }
    }
    RefreshCommands();
}

bool CMainFrame::HandleFrameCommand(Cmd id)
{
    auto toggle = [this](QWidget* bar) { bar->setVisible(!bar->isVisible()); };
    // One test covers the filter commands, with no case for each: LowPass opens type 19 and
    // FileConversion type 0. A new filter needs its type in the command table, not a branch here.
    if (const int type = TextOf(id).filterType; type >= 0) {
        filters_.Open(type);
        return true;
    }
    switch (id) {
    // Needs its own case because its table row carries no filter type.
    case Cmd::MarkSilence: filters_.Open(faceton::kMarkSilenceType); return true;
    case Cmd::ToggleFileBar: toggle(fileBar_); return true;
    case Cmd::ToggleFilterBar: toggle(filterBar_); return true;
    case Cmd::ToggleTransportBar: toggle(transportBar_); return true;
    case Cmd::ToggleMeterBar: toggle(meterBar_); return true;
    case Cmd::ToggleStatusBar: toggle(statusBar()); return true;
    case Cmd::TimeDisplay: OpenTimeDisplay(); return true;
    case Cmd::Cascade: client_->cascadeSubWindows(); return true;
    case Cmd::Tile: client_->tileSubWindows(); return true;
    case Cmd::ArrangeIcons:
        // Minimised document windows line up along the bottom when minimised again.
        for (QMdiSubWindow* sub : client_->subWindowList())
            if (sub->isMinimized())
                sub->showMinimized();
        return true;
    default: return false;
    }
}

// Works out what a command should look like now, without touching its action. The branches go from
// the special to the general, and the first that applies returns.
CommandState CMainFrame::StateOf(Cmd id) const
{
    CommandState state;
    CChildFrame* child = ActiveChild();
    // The recorder takes these commands in Dispatch, so the rules of the document behind it must
    // not decide about them; they keep CommandState's defaults.
    if (app_.RecordDialog()) {
        switch (id) {
        case Cmd::Play:
        case Cmd::Pause:
        case Cmd::Stop:
        case Cmd::Rewind:
        case Cmd::Forward: return state;
        default: break;
        }
    }
    if (id == Cmd::Record) {
        // Recording cannot be started during playback. The check mark tells that the record dialog
        // is open, not that sound is being recorded.
        state.enabled = app_.Transport().State() != faceton::TransportState::Playing;
        state.checked = app_.RecordDialog() != nullptr;
        return state;
    }
    // The result of Update is not needed: when the document has no rule for the command, it simply
    // stays enabled because a document exists.
    if (IsDocumentCommand(id)) {
        state.enabled = child != nullptr;
        if (child)
            child->Update(id, state);
        return state;
    }
    // IsOpen treats the four IIR types 19, 11, 12 and 13 as one, so an open band pass dialog
    // disables LowPass, BandPass, HighPass and Notch alike. Reverb is checked by its own type.
    switch (id) {
    case Cmd::LowPass:
    case Cmd::BandPass:
    case Cmd::HighPass:
    case Cmd::Notch:
    case Cmd::Reverb:
        // In a document window these wait until their open dialog is closed.
        state.enabled = !child || !CFilterCommands::IsOpen(TextOf(id).filterType);
        break;
    case Cmd::ToggleFileBar: state.checked = fileBar_->isVisible(); break;
    case Cmd::ToggleFilterBar: state.checked = filterBar_->isVisible(); break;
    case Cmd::ToggleTransportBar: state.checked = transportBar_->isVisible(); break;
    case Cmd::ToggleMeterBar: state.checked = meterBar_->isVisible(); break;
    case Cmd::ToggleStatusBar: state.checked = statusBar()->isVisible(); break;
    default: break;
    }
    return state;
}

void CMainFrame::RefreshCommands()
{
    // A loop replayed from Start's update can open a message box, which refreshes again.
    if (refreshing_)
        return;
    // A nested call returns at once, and the outer walk carries on through the remaining commands.
    // Any early return added below must clear the flag, or refreshing would stop for good.
    refreshing_ = true;
    const bool hasDocument = ActiveChild() != nullptr;
    for (const CommandText& text : CommandTable()) {
        const CommandState state = StateOf(text.id);
        QAction* action = Action(text.id);
        action->setEnabled(state.enabled);
        // setChecked sends toggled but not triggered, so showing a state does not dispatch the
        // command again.
        if (action->isCheckable())
            action->setChecked(state.checked);
    }
    // The main window without a document shows the menus of its own: no editing, markers, CD,
    // playing or window commands, and only the application's file commands.
    for (QMenu* menu : documentMenus_)
        menu->menuAction()->setVisible(hasDocument);
    // These sit in menus that stay visible. As the actions are shared, hiding them also takes the
    // zoom buttons off the transport bar and the save button off the file bar.
    for (Cmd id : {Cmd::CloseSource, Cmd::OpenDestination, Cmd::SaveDestinationAs, Cmd::CloseDestination,
             Cmd::MakeDestinationSource, Cmd::FileInfo, Cmd::ZoomIn, Cmd::ZoomOut, Cmd::ZoomOutAll,
             Cmd::ZoomToMarkers, Cmd::RebuildEnvelope})
        Action(id)->setVisible(hasDocument);
    // The window without a document names three of its commands a little differently.
    Action(Cmd::AudioDevices)->setText(hasDocument ? "Audio IO &Geräte..." : "Audio I/O &Geräte...");
    // The texts for a window with a document repeat the command table. Change both together, since
    // each refresh overwrites what CreateActions has set.
    Action(Cmd::Record)->setText(hasDocument ? "&Aufnahme..." : "&Aufnahme");
    Action(Cmd::DeleteFiles)->setText(hasDocument ? "Dateien &löschen..." : "&Dateien &löschen...");
    refreshing_ = false;
}

QString ChannelsPaneText(int channels) { return channels == 1 ? "Mono" : "Stereo"; }

// 44100 gives " 44.1kHz": one decimal, padded to five characters before the unit.
QString RatePaneText(int sampleRate) { return QString::asprintf("%5.1fkHz", sampleRate / 1000.0); }

// Switches the unit at one second: 1.5 gives "  1.50s" and 0.25 gives " 250.0ms". Rounding happens
// after the choice, so 0.99996 appears as "1000.0ms".
QString SelectionPaneText(double seconds)
{
    if (seconds >= 1.0)
        return QString::asprintf("%6.2fs", seconds);
    return QString::asprintf("%6.1fms", seconds * 1000.0);
}

void CMainFrame::RefreshPanes()
{
    // During a run the panes keep their last contents.
    if (app_.Run().busy)
        return;
    CChildFrame* child = ActiveChild();
    const faceton::CWaveDisplay* panel = child ? &child->Document().View().ActivePanel() : nullptr;
    // Without a document, and with an empty panel, the three panes are cleared and disabled. The
    // short circuit keeps the null pointer from being used.
    const bool shown = panel && !panel->IsEmpty();
    panes_[1]->setText(shown ? ChannelsPaneText(panel->Channels()) : QString());
    panes_[2]->setText(shown ? RatePaneText(panel->SampleRate()) : QString());
    panes_[3]->setText(shown ? SelectionPaneText(panel->SelectionSeconds()) : QString());
    for (int i = 1; i <= 3; ++i)
        panes_[static_cast<size_t>(i)]->setEnabled(shown);
    // The figure is for the drive of the temporary folder. While recording, the pane is left
    // alone.
    if (app_.Transport().State() != faceton::TransportState::Recording) {
        std::string freeText;
        faceton::GetFreeDiskSpace(app_.GetServices().app.tempPath, &freeText);
        panes_[4]->setText(QString::fromStdString(freeText));
    }
}

void CMainFrame::RestorePlacement()
{
    const faceton::CSettingsStore& store = app_.GetServices().settings;
    WindowPlacement placement;
    // Missing or malformed text and an empty or inverted rectangle are ignored, which leaves the
    // size set in the constructor.
    if (ParseWindowPlacement(store.GetProfileString(settings::kWindowPos), placement)
        && placement.right > placement.left && placement.bottom > placement.top) {
        const QRect normal(placement.left, placement.top, placement.right - placement.left,
            placement.bottom - placement.top);
        // A placement on a screen that is no longer there would hide the window.
        bool visible = false;
        // Any overlap with one screen's usable area is enough, even if part of the window lies
        // outside.
        for (const QScreen* screen : QGuiApplication::screens())
            visible = visible || screen->availableGeometry().intersects(normal);
        if (visible)
            setGeometry(normal);
    }
    const std::string section(settings::kToolbarPositionSection);
    // The state is binary, so it is stored as hex digits to pass through a text setting.
    // restoreState finds the bars by object name and therefore needs CreateBars to have run.
    const QByteArray state
        = QByteArray::fromHex(QByteArray::fromStdString(store.GetProfileString(section, kBarStateKey, "")));
    if (!state.isEmpty())
        restoreState(state);
    // QMainWindow's state covers tool bars and docks but not the status bar, which has its own key
    // and is shown by default.
    statusBar()->setVisible(store.GetProfileInt(section, kStatusBarKey, 1) != 0);
}

void CMainFrame::SaveBarState()
{
    faceton::CSettingsStore& store = app_.GetServices().settings;
    const std::string section(settings::kToolbarPositionSection);
    store.WriteProfileString(section, kBarStateKey, saveState().toHex().toStdString());
    store.WriteProfileInt(section, kStatusBarKey, statusBar()->isVisible() ? 1 : 0);
}

void CMainFrame::SavePlacement()
{
    // In these states geometry() is not the normal window rectangle, so the placement stored
    // earlier is kept.
    if (isMinimized() || isMaximized() || isFullScreen())
        return;
    const QRect normal = geometry();
    WindowPlacement placement;
    placement.left = normal.left();
    placement.top = normal.top();
    // Right and bottom are exclusive: left 100 and width 800 give 900, where QRect::right() would
    // give 899. RestorePlacement subtracts them again, so the size does not shrink from one start
    // to the next.
    placement.right = normal.left() + normal.width();
    placement.bottom = normal.top() + normal.height();
    app_.GetServices().settings.WriteProfileString(settings::kWindowPos, FormatWindowPlacement(placement));
}

bool ParseWindowPlacement(const std::string& text, WindowPlacement& placement)
{
    WindowPlacement read;
    int consumed = 0;
    // %n stores how many characters were read and does not count as a field. For
    // "0,1,-1,-1,-1,-1,100,50,900,650" it gives ten fields and 30 characters; with ",7" appended
    // these stay the same, but the text is 32 long and is rejected.
    const int fields = std::sscanf(text.c_str(), "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d%n", &read.flags, &read.showCmd,
        &read.minX, &read.minY, &read.maxX, &read.maxY, &read.left, &read.top, &read.right, &read.bottom, &consumed);
    if (fields != 10 || static_cast<size_t>(consumed) != text.size())
        return false;
    // Copied after the checks, so a failed parse leaves the caller's placement as it was.
    placement = read;
    return true;
}

std::string FormatWindowPlacement(const WindowPlacement& p)
{
    // Ten 32-bit numbers of up to 11 characters, nine commas and the end mark need at most 120.
    // The field order must match ParseWindowPlacement.
    char text[160];
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd, p.minX, p.minY, p.maxX,
        p.maxY, p.left, p.top, p.right, p.bottom);
    return text;
}

void CMainFrame::AddRecentFile(const std::string& path)
{
    faceton::CSettingsStore& store = app_.GetServices().settings;
    const std::string section(settings::kRecentFileSection);
    // The new path comes first and the others keep their order: opening C with A, B, C stored
    // gives C, A, B. The old entries are all read before the slots are overwritten.
    std::vector<std::string> files {path};
    for (int i = 1; i <= settings::kRecentFileCount; ++i) {
        const std::string key = "File" + std::to_string(i);
        const std::string entry = store.GetProfileString(section, key, "");
        if (!entry.empty() && entry != path)
            files.push_back(entry);
    }
    for (int i = 1; i <= settings::kRecentFileCount; ++i) {
        const std::string key = "File" + std::to_string(i);
        // Slots beyond the list are emptied. If the list has become one too long, the oldest entry
        // is not written and so drops out.
        store.WriteProfileString(section, key, i <= static_cast<int>(files.size()) ? files[static_cast<size_t>(i - 1)] : "");
    }
    RebuildRecentMenu();
}

void CMainFrame::RebuildRecentMenu()
{
    for (QAction* action : recentActions_)
        delete action;
    recentActions_.clear();
    const faceton::CSettingsStore& store = app_.GetServices().settings;
    const std::string section(settings::kRecentFileSection);
    // With the old entries gone, the action behind the separator is the second separator.
    // Inserting each new entry before it keeps them in slot order.
    QAction* before = fileMenu_->actions().value(fileMenu_->actions().indexOf(recentSeparator_) + 1);
    for (int i = 1; i <= settings::kRecentFileCount; ++i) {
        const std::string entry = store.GetProfileString(section, "File" + std::to_string(i), "");
        if (entry.empty())
            continue;
        // The slot number becomes the mnemonic: slot 1 reads "&1 " followed by the path.
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(i).arg(QString::fromStdString(entry)), fileMenu_);
        action->setStatusTip("Dieses Dokument öffnen.");
        connect(action, &QAction::triggered, this, [this, entry] {
            if (app_.OpenDocumentFile(entry))
                app_.GetServices().settings.WriteProfileString(settings::kLastPath, entry);
        });
        fileMenu_->insertAction(before, action);
        recentActions_.push_back(action);
    }
}

void CMainFrame::SettingsChanged()
{
    for (CChildFrame* child : Children())
        child->ViewChanged();
}

void CMainFrame::OpenTimeDisplay()
{
    // The display gets a function instead of a view, so it can follow the active window and does
    // not hold on to a view that has been closed. Null means that no document is open.
    TimeDisplay::Open(app_.GetServices().settings,
        [this]() -> const faceton::CImpluse* {
            CChildFrame* child = ActiveChild();
            return child ? &child->Document().View() : nullptr;
        },
        this);
}

void CMainFrame::ShowSplash()
{
    auto* splash = new QLabel(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->setPixmap(SplashPicture());
    splash->adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        splash->move(screen->geometry().center() - splash->rect().center());
    splash->show();
    splash_ = splash;
    // The timer and a key or mouse press both end in the label's destruction, so the cleanup
    // stands here once.
    connect(splash, &QObject::destroyed, this, [this] {
        splash_ = nullptr;
        qApp->removeEventFilter(this);
    });
    // With the label as context, the timer is dropped if the label has gone before.
    QTimer::singleShot(kSplashMs, splash, &QWidget::close);
    qApp->installEventFilter(this);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The event is not consumed: the press that closes the splash still reaches the widget it was
    // meant for.
    if (splash_ && (type == QEvent::KeyPress || type == QEvent::MouseButtonPress))
        splash_->close();
    return QMainWindow::eventFilter(watched, event);
}

// Stops at the first window that refuses to close; those closed before it stay closed.
bool CMainFrame::CloseAllDocuments()
{
    for (CChildFrame* child : Children()) {
        QWidget* sub = child->parentWidget();
        if (!sub->close())
            return false;
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    app_.Clipboard().Clear();
    // The documents come first because they can still stop the exit. Dialogs are closed and the
    // layout is saved after that, while the window is still shown; once it is hidden, isVisible
    // would report the status bar as off.
    if (!CloseAllDocuments()) {
        event->ignore();
        return;
    }
    CFilterCommands::CloseAll();
    SaveBarState();
    SavePlacement();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // A link to something that is not a local file is passed over. A file that fails to open does
    // not keep the others in the drop from being tried.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            (void)app_.OpenDocumentFile(url.toLocalFile().toStdString());
    event->acceptProposedAction();
}
