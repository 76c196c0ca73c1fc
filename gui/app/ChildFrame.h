#pragma once
// A document window: one document with its waveform view. It handles the document's commands
// and their update rules; what it does not handle goes on to the main window.

#include <memory>
#include <string>

#include <QPoint>
#include <QWidget>

#include "gui/app/Commands.h"

namespace faceton {
class CKavixDoc;
}
class CKavixApp;
class WaveView;
struct CommandState;

class CChildFrame : public QWidget {
    Q_OBJECT
public:
    CChildFrame(CKavixApp& app, const std::string& sourcePath, QWidget* parent = nullptr);
    ~CChildFrame() override;

    faceton::CKavixDoc& Document() { return *document_; }
    WaveView& View() { return *view_; }
    // Shows the source; the wave error code when its header cannot be read (0: shown).
    int InitialUpdate();

    // True when the document handled the command.
    bool Handle(Cmd id);
    // The document's update rule for the command; false when it has none.
    bool Update(Cmd id, CommandState& state);

    // The point of the last context menu, in view coordinates.
    void SetMenuPoint(const QPoint& point) { menuPoint_ = point; }
    QPoint MenuPoint() const { return menuPoint_; }
    // Closes without asking (the document has decided already).
    void CloseWithoutAsking();
    // The document or its view changed: repaint and refresh the frame.
    void ViewChanged();

signals:
    void stateChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool HandleFileCommand(Cmd id);
    bool HandleEditCommand(Cmd id);
    bool HandleViewCommand(Cmd id);
    bool HandleMarkerCommand(Cmd id);
    bool HandleTransportCommand(Cmd id);
    void ShowContextMenu(const QPoint& globalPos);
    void ShowFileInformation();
    void Mix();
    void InsertSilence();
    void GainNormalizeScaling();

    CKavixApp& app_;
    std::unique_ptr<faceton::CKavixDoc> document_;
    WaveView* view_ = nullptr;
    QPoint menuPoint_;
    bool closeWithoutAsking_ = false;
};
