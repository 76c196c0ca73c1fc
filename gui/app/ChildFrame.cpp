#include "gui/app/ChildFrame.h"

#include <filesystem>

#include <QCloseEvent>
#include <QMenu>
#include <QVBoxLayout>

#include "core/audio/BlockPeaks.h"
#include "core/doc/CKavixDoc.h"
#include "core/doc/CdPrepCommands.h"
#include "core/doc/EditCommands.h"
#include "core/doc/FileInformation.h"
#include "core/doc/MarkerCommands.h"
#include "core/platform/Services.h"
#include "gui/app/Application.h"
#include "gui/app/MainFrame.h"
#include "gui/dialogs/EditDialogs.h"
#include "gui/dialogs/FileInfoDlg.h"
#include "gui/view/WaveView.h"

using faceton::PanelId;

CChildFrame::CChildFrame(CKavixApp& app, const std::string& sourcePath, QWidget* parent)
    : QWidget(parent)
    , app_(app)
    , document_(std::make_unique<faceton::CKavixDoc>(app.GetServices(), app.Clipboard(), app, sourcePath))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    view_ = new WaveView(app.GetServices(), *document_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->SetPlayPositionProvider([this] { return app_.Transport().PlayPosition(); });
    view_->SetTransport({[this] { return app_.Transport().State(); }, [this] { app_.Transport().StopPlayback(); },
        [this](const std::string& path, uint32_t from, uint32_t to) {
            app_.Transport().PlayFile(*document_, path, from, to);
        }});
    connect(view_, &WaveView::contextMenuRequested, this, [this](const QPoint& globalPos) { ShowContextMenu(globalPos); });
    connect(view_, &WaveView::selectionChanged, this, [this] { emit stateChanged(); });
    setWindowTitle(QString::fromStdString(std::filesystem::path(sourcePath).filename().string()));
}

CChildFrame::~CChildFrame() = default;

int CChildFrame::InitialUpdate() { return view_->InitialUpdate(); }

void CChildFrame::ViewChanged()
{
    view_->DocumentUpdated();
    emit stateChanged();
}

void CChildFrame::CloseWithoutAsking()
{
    closeWithoutAsking_ = true;
    if (QWidget* sub = parentWidget())
        sub->close();
    else
        close();
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (!closeWithoutAsking_ && !document_->Closing()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CChildFrame::ShowContextMenu(const QPoint& globalPos)
{
    // A right-click while a file plays stops it before the menu opens.
    if (app_.Transport().SetMarkerEnabled())
        app_.Transport().Stop(nullptr);
    menuPoint_ = view_->mapFromGlobal(globalPos);
    app_.Frame().RefreshCommands();
    app_.Frame().ContextMenu()->exec(globalPos);
}

bool CChildFrame::Handle(Cmd id)
{
    return HandleFileCommand(id) || HandleEditCommand(id) || HandleViewCommand(id) || HandleMarkerCommand(id)
        || HandleTransportCommand(id);
}

bool CChildFrame::HandleFileCommand(Cmd id)
{
    faceton::CKavixDoc& doc = *document_;
    switch (id) {
    case Cmd::CloseSource:
        if (QWidget* sub = parentWidget())
            sub->close();
        return true;
    case Cmd::OpenDestination: (void)doc.OpenDestination(); return true;
    case Cmd::SaveDestinationAs:
        if (!doc.DestinationPath().empty())
            (void)doc.SaveDestinationAs();
        return true;
    case Cmd::CloseDestination: (void)doc.CloseDestination(); return true;
    case Cmd::MakeDestinationSource: (void)doc.MakeDestinationTheSource(); return true;
    case Cmd::SyncMode: doc.ToggleSyncMode(); return true;
    case Cmd::FileInfo: ShowFileInformation(); return true;
    default: return false;
    }
}

bool CChildFrame::HandleEditCommand(Cmd id)
{
    faceton::CKavixDoc& doc = *document_;
    // Each command reports its own failures and refreshes its panel; the view repaints after.
    switch (id) {
    case Cmd::Undo: (void)faceton::EditUndo(doc); break;
    case Cmd::Copy: (void)faceton::EditCopy(doc); break;
    case Cmd::Cut: (void)faceton::EditCut(doc); break;
    case Cmd::PasteOver: (void)faceton::EditPasteOver(doc); break;
    case Cmd::Insert: (void)faceton::EditInsert(doc); break;
    case Cmd::Mix: Mix(); return true;
    case Cmd::PasteAsNewFile: (void)faceton::EditPasteAsNewFile(doc); return true;
    case Cmd::InsertSilence: InsertSilence(); return true;
    case Cmd::Interpolate: (void)faceton::EditInterpolate(doc, faceton::InterpolateChannels::Both); break;
    case Cmd::InterpolateLeft: (void)faceton::EditInterpolate(doc, faceton::InterpolateChannels::Left); break;
    case Cmd::InterpolateRight: (void)faceton::EditInterpolate(doc, faceton::InterpolateChannels::Right); break;
    case Cmd::Mute: (void)faceton::EditMute(doc); break;
    default: return false;
    }
    ViewChanged();
    return true;
}

bool CChildFrame::HandleViewCommand(Cmd id)
{
    faceton::CImpluse& view = document_->View();
    faceton::CWaveDisplay& panel = view.ActivePanel();
    faceton::MessagePump& pump = app_.GetServices().pump;
    const uint32_t span = panel.GetViewEnd() - panel.GetViewStart();
    switch (id) {
    case Cmd::ZoomIn: {
        faceton::WaitCursorScope wait(pump);
        view.ZoomIn();
        break;
    }
    case Cmd::ZoomOut: {
        faceton::WaitCursorScope wait(pump);
        view.ZoomOut(false, 4);
        break;
    }
    case Cmd::ZoomOutAll: {
        faceton::WaitCursorScope wait(pump);
        view.ZoomOut(true, -1);
        break;
    }
    case Cmd::ZoomToMarkers: panel.ZoomToMarkers(panel.GetSelStart()); break;
    case Cmd::RebuildEnvelope: {
        faceton::WaitCursorScope wait(pump);
        (void)panel.RebuildPeakFile(0, 0);
        panel.Reload(panel.GetViewStart(), panel.GetViewEnd());
        break;
    }
    case Cmd::SelectAll:
        panel.SetSelEnd(panel.GetLength());
        panel.SetSelStart(0);
        break;
    case Cmd::SelectMarkedRange: (void)panel.SelectBetweenMarkers(panel.GetSelStart()); break;
    case Cmd::Rewind:
        app_.Transport().Stop(document_.get());
        panel.Reload(0, span);
        break;
    case Cmd::Forward:
        app_.Transport().Stop(document_.get());
        panel.Reload(panel.GetLength() - std::min(span, panel.GetLength()), panel.GetLength());
        break;
    default: return false;
    }
    ViewChanged();
    return true;
}

bool CChildFrame::HandleMarkerCommand(Cmd id)
{
    faceton::CKavixDoc& doc = *document_;
    faceton::CWaveDisplay& panel = doc.View().ActivePanel();
    switch (id) {
    case Cmd::AddMarker: panel.AddMarker(std::min(panel.GetSelStart(), panel.GetSelEnd())); break;
    case Cmd::AddMarkerHere: panel.AddMarker(panel.XToPos(menuPoint_.x())); break;
    case Cmd::SetMarker: faceton::AddMarkerAtPlayPosition(doc, app_.Transport().PlayPosition()); break;
    case Cmd::DeleteMarkerHere: (void)faceton::DeleteMarkersNear(doc, menuPoint_.x()); break;
    case Cmd::DeleteAllMarkers: (void)panel.DeleteMarker(-1); break;
    case Cmd::NextMarker: faceton::VisitMarker(doc, true); break;
    case Cmd::PreviousMarker: faceton::VisitMarker(doc, false); break;
    case Cmd::Quantise: faceton::QuantiseMarkers(doc); break;
    case Cmd::Split: (void)faceton::SplitAtMarkers(doc); break;
    case Cmd::GainNormalize: (void)faceton::GainNormalize(doc, std::nullopt, faceton::kStartFullScale); break;
    case Cmd::GainNormalizeScaling: GainNormalizeScaling(); return true;
    default: return false;
    }
    ViewChanged();
    return true;
}

bool CChildFrame::HandleTransportCommand(Cmd id)
{
    CTransport& transport = app_.Transport();
    switch (id) {
    case Cmd::Play: transport.Start(*document_); break;
    case Cmd::Pause: transport.Pause(); break;
    case Cmd::Stop: transport.Stop(document_.get()); break;
    case Cmd::Loop: transport.ToggleLoop(*document_); break;
    case Cmd::PlayFromHere:
        transport.PlayFrom(*document_, document_->View().ActivePanel().XToPos(menuPoint_.x()));
        break;
    case Cmd::SpaceKey: transport.SpaceKey(*document_); break;
    case Cmd::EnterKey: transport.EnterKey(); break;
    default: return false;
    }
    emit stateChanged();
    return true;
}

bool CChildFrame::Update(Cmd id, CommandState& state)
{
    faceton::CKavixDoc& doc = *document_;
    const faceton::CWaveDisplay& panel = doc.View().ActivePanel();
    CTransport& transport = app_.Transport();
    const bool clipboard = app_.Clipboard().HasData();
    switch (id) {
    case Cmd::MakeDestinationSource: state.enabled = !doc.DestinationPath().empty(); return true;
    case Cmd::SaveDestinationAs: state.enabled = !doc.DestinationPath().empty(); return true;
    case Cmd::PasteOver:
    case Cmd::Insert:
    case Cmd::Mix:
    case Cmd::PasteAsNewFile: state.enabled = clipboard; return true;
    case Cmd::InsertSilence: state.enabled = transport.State() == faceton::TransportState::Stopped; return true;
    case Cmd::SetMarker: state.enabled = transport.SetMarkerEnabled(); return true;
    case Cmd::NextMarker:
    case Cmd::PreviousMarker:
    case Cmd::ZoomToMarkers:
    case Cmd::Split: state.enabled = panel.MarkerCount() > 0; return true;
    case Cmd::Forward: state.enabled = panel.GetSelEnd() < panel.GetLength(); return true;
    case Cmd::Rewind: state.enabled = panel.GetSelStart() != 0; return true;
    case Cmd::Undo: state.enabled = faceton::CanUndo(doc); return true;
    case Cmd::Play:
        // Start's update also replays a loop once the previous play has ended.
        state.enabled = !transport.RunActive();
        state.checked = transport.UpdateStart(&doc);
        return true;
    case Cmd::Pause:
        state.enabled = !transport.RunActive();
        state.checked = transport.PauseChecked();
        return true;
    case Cmd::SyncMode: state.checked = doc.SyncMode(); return true;
    case Cmd::Loop: state.checked = doc.Loop(); return true;
    default: return false;
    }
}

void CChildFrame::ShowFileInformation()
{
    const std::string& path = document_->ActivePath();
    if (path.empty())
        return;
    FileInfoDlg dialog(faceton::FileInformation(path, app_.GetServices().prompter), this);
    dialog.exec();
}

void CChildFrame::Mix()
{
    MixLevelDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    (void)faceton::EditMix(*document_, dialog.ClipboardDb(), dialog.FileDb(), &app_.Run().flags);
    ViewChanged();
}

void CChildFrame::InsertSilence()
{
    SilenceDlg dialog(faceton::ReadSilenceSettings(app_.GetServices().settings), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const faceton::SilenceSettings chosen = dialog.Settings();
    (void)faceton::EditInsertSilence(*document_, chosen.seconds, chosen.place);
    ViewChanged();
}

void CChildFrame::GainNormalizeScaling()
{
    const double initial = app_.GetServices().settings.GetProfileInt(faceton::settings::kLastGain) / 10.0;
    GainScalingDlg dialog(initial, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    (void)faceton::GainNormalize(*document_, dialog.TargetDb(), faceton::kStartFullScale);
    ViewChanged();
}
