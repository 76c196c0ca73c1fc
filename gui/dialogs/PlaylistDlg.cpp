/*
 * Edits a playlist in a dialog and plays it through an engine that outlives the window. list_
 * holds the entries and the list widget only mirrors them: a change goes to list_ first and Refill
 * then rebuilds the rows, so a row number is also an entry number. List play is driven by next_
 * and the engine's closed signal: StartNextEntry starts one file, and DeviceClosed goes on to the
 * following one. Audition plays a single file through the same PlayWhole, which also updates the
 * transport state.
 */
#include "gui/dialogs/PlaylistDlg.h"

#include <filesystem>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/audio/PlayEngine.h"
#include "core/doc/FileInformation.h"
#include "core/platform/Prompter.h"
#include "core/platform/Services.h"
#include "gui/dialogs/FileInfoDlg.h"

using faceton::TransportState;

namespace {

// Buttons in a dialog are auto-default otherwise, so Enter could press whichever has the focus;
// switching that off leaves Enter to the save button, which is the default.
QPushButton* Button(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    return button;
}

} // namespace

CPlaylistDlg::CPlaylistDlg(faceton::Services& services, faceton::PlayEngine& engine, faceton::TransportState& state,
    const std::string& path, const std::vector<std::string>& files, QWidget* parent)
    : QDialog(parent)
    , services_(services)
    , engine_(engine)
    , state_(state)
{
    setWindowTitle(QStringLiteral("Play List Editor"));
    name_ = new QLineEdit(this);
    items_ = new QListWidget(this);
    items_->setSelectionMode(QAbstractItemView::SingleSelection);
    items_->setMinimumSize(420, 220);
    total_ = new QLabel(this);
    auto* up = Button("", this);
    up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    auto* down = Button("", this);
    down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    auto* save = new QPushButton(QString::fromUtf8("&Speichern"), this);
    save->setDefault(true);
    auto* close = Button(QString::fromUtf8("S&chließen"), this);
    listPlay_ = Button(QString::fromUtf8(faceton::kPlayListCaption), this);
    audition_ = Button(QStringLiteral("&Abhören"), this);
    auto* add = Button(QString::fromUtf8("&Hinzufügen"), this);
    auto* remove = Button(QString::fromUtf8("&Löschen"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Playliste Name"), this), 0, 0);
    grid->addWidget(name_, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Playliste"), this), 2, 0);
    grid->addWidget(items_, 3, 0);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(up);
    arrows->addWidget(down);
    arrows->addStretch();
    grid->addLayout(arrows, 3, 1);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("Gesamtzeit:"), this));
    totalRow->addWidget(total_, 1);
    grid->addLayout(totalRow, 4, 0);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {save, close, listPlay_, audition_, add, remove})
        buttons->addWidget(button);
    buttons->addStretch();
    grid->addLayout(buttons, 1, 2, 4, 1);

    connect(save, &QPushButton::clicked, this, &CPlaylistDlg::OnSave);
    connect(close, &QPushButton::clicked, this, &CPlaylistDlg::reject);
    connect(up, &QPushButton::clicked, this, [this] { OnMove(true); });
    connect(down, &QPushButton::clicked, this, [this] { OnMove(false); });
    connect(listPlay_, &QPushButton::clicked, this, &CPlaylistDlg::OnListPlay);
    connect(audition_, &QPushButton::clicked, this, &CPlaylistDlg::OnAudition);
    connect(add, &QPushButton::clicked, this, &CPlaylistDlg::OnAdd);
    connect(remove, &QPushButton::clicked, this, &CPlaylistDlg::OnRemove);
    connect(items_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        FileInfoDlg info(faceton::FileInformation(item->text().toStdString(), services_.prompter), this);
        info.exec();
    });
    engine_.SetClosedListener([this] { DeviceClosed(); });

    std::error_code error;
    bool showName = true;
    if (std::filesystem::exists(path, error)) {
        // CannotOpen makes Usable() false, and RunPlaylistEditor then shows nothing. Any other
        // result but Ok still opens the editor, but with an empty name field; OnSave and reject()
        // take the file name from that field.
        const faceton::PlaylistRead read = list_.Load(path, services_.prompter);
        usable_ = read != faceton::PlaylistRead::CannotOpen;
        showName = read == faceton::PlaylistRead::Ok;
    } else if (!files.empty()) {
        (void)list_.AddFiles(files, services_.prompter);
    }
    if (showName)
        name_->setText(QString::fromStdString(path));
    Refill(-1);
}

CPlaylistDlg::~CPlaylistDlg()
{
    // The engine outlives the editor: it must not call into a closed window.
    engine_.SetClosedListener({});
}

QString CPlaylistDlg::TotalText() const { return total_->text(); }

// Rebuilds rows and total time from list_. Clearing the widget loses the selection, so callers
// pass the row to select afterwards; -1 selects none.
void CPlaylistDlg::Refill(int select)
{
    items_->clear();
    for (const faceton::PlaylistEntry& entry : list_.Entries())
        items_->addItem(QString::fromStdString(entry.path));
    items_->setCurrentRow(select);
    total_->setText(QString::fromStdString(faceton::FormatPlaylistTime(list_.TotalMs())));
}

void CPlaylistDlg::OnAdd()
{
    faceton::FileDialogRequest request;
    request.defaultExtension = "wav";
    request.filter = faceton::kPlaylistWaveFilter;
    request.mustExist = true;
    request.multiSelect = true;
    const std::vector<std::string> chosen = services_.prompter.AskOpenFileNames(request);
    (void)list_.AddFiles(chosen, services_.prompter);
    // currentRow() is read before Refill clears the widget, so the same row stays selected.
    Refill(items_->currentRow());
}

void CPlaylistDlg::OnRemove()
{
    const int row = items_->currentRow();
    // Selects the row that moves up into the gap, or else the new last one: removing row 3 of 4
    // selects row 2. Removing the only entry gives -1, no selection.
    if (list_.Remove(row))
        Refill(std::min(row, static_cast<int>(list_.Entries().size()) - 1));
}

void CPlaylistDlg::OnMove(bool up)
{
    const int row = items_->currentRow();
    if (row < 0)
        return;
    // The selection follows the moved entry, so repeated presses carry it further; a refused move
    // leaves the widget alone.
    if (up ? list_.MoveUp(row) : list_.MoveDown(row))
        Refill(up ? row - 1 : row + 1);
}

void CPlaylistDlg::OnSave() { (void)list_.Save(name_->text().toStdString(), services_.prompter); }

void CPlaylistDlg::OnListPlay()
{
    if (next_ >= 0) {
        listPlay_->setText(QString::fromUtf8(faceton::kPlayListCaption));
        // Cleared before the stop, so a close reported while stopping finds list play off and does
        // not start the next entry.
        next_ = -1;
        engine_.StopPlayback();
        return;
    }
    // Starts at the selected row, or at the first without a selection. With three entries and row
    // 1 selected, next_ runs 1, 2, 3: rows 1 and 2 play, and 3 ends list play.
    next_ = std::max(items_->currentRow(), 0);
    StartNextEntry();
}

void CPlaylistDlg::StartNextEntry()
{
    listPlay_->setText(QString::fromUtf8(faceton::kStopListCaption));
    // Past the last entry list play switches itself off. An empty list ends here at once, since
    // next_ and the count are then both 0.
    if (next_ >= items_->count()) {
        listPlay_->setText(QString::fromUtf8(faceton::kPlayListCaption));
        next_ = -1;
        return;
    }
    items_->setCurrentRow(next_);
    const std::string path = list_.Entries()[static_cast<size_t>(next_)].path;
    // Advanced before the start, so next_ already names the following entry when DeviceClosed is
    // called.
    ++next_;
    // A file that cannot be played has shown its message; list play rests there.
    (void)PlayWhole(path);
}

bool CPlaylistDlg::PlayWhole(const std::string& path)
{
    // The engine's start stops what played before, which leaves the state Stopped.
    const bool started = engine_.PlayFileRange(path, 0, 0) == 0;
    state_ = started ? TransportState::Playing : TransportState::Stopped;
    return started;
}

void CPlaylistDlg::DeviceClosed()
{
    if (next_ >= 0) {
        StartNextEntry();
        return;
    }
    listPlay_->setText(QString::fromUtf8(faceton::kPlayListCaption));
    engine_.StopPlayback();
}

void CPlaylistDlg::OnAudition()
{
    // The button is a switch: the transport state, not the caption, decides whether this press
    // stops or starts.
    if (state_ == TransportState::Playing) {
        audition_->setText(QStringLiteral("Audition"));
        engine_.StopPlayback();
        return;
    }
    const int row = items_->currentRow();
    if (row < 0) {
        services_.prompter.ShowMessage(faceton::kSelectFileFirstText, faceton::kAuditionCaption);
        return;
    }
    audition_->setText(QStringLiteral("Stop"));
    // The caption already says stop, so it is put back if the file cannot start.
    if (!PlayWhole(list_.Entries()[static_cast<size_t>(row)].path))
        audition_->setText(QStringLiteral("Audition"));
}

void CPlaylistDlg::reject()
{
    // List play ends before the engine stops, for the same reason as in OnListPlay. The result of
    // OfferSave is ignored, so the dialog closes either way. Esc arrives here too.
    next_ = -1;
    engine_.StopPlayback();
    (void)list_.OfferSave(name_->text().toStdString(), services_.prompter);
    QDialog::reject();
}

void RunPlaylistEditor(faceton::Services& services, faceton::PlayEngine& engine, faceton::TransportState& state,
    const std::vector<std::string>& files, QWidget* parent)
{
    faceton::FileDialogRequest request;
    request.defaultExtension = "wls";
    request.filter = faceton::kPlaylistFilter;
    request.initialName = "untitled.wls";
    const std::vector<std::string> chosen = services.prompter.AskOpenFileNames(request);
    if (chosen.empty())
        return;
    CPlaylistDlg dialog(services, engine, state, chosen.front(), files, parent);
    // The constructor has already tried to read the file, so an unreadable one is known before
    // anything shows.
    if (dialog.Usable())
        dialog.exec();
}
