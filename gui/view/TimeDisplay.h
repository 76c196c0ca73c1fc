#pragma once
// The floating "Cursor Position" window: the caret position of the current view's active panel
// in large green digits on black, and below it the start, stop and span of that panel's
// selection. At most one exists; the views refresh it through Current().

#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

namespace faceton {
class CImpluse;
class CSettingsStore;
} // namespace faceton

class TimeDisplay : public QWidget {
    Q_OBJECT
public:
    // The current waveform view (the active document window's), or nullptr when there is none.
    using CurrentView = std::function<const faceton::CImpluse*()>;

    // "&Zeit Display": raises the open window, or opens it owned by mainWindow near its top right
    // corner. The window deletes itself when closed.
    static TimeDisplay* Open(faceton::CSettingsStore& settings, CurrentView currentView, QWidget* mainWindow);
    // The open window, or nullptr.
    static TimeDisplay* Current();

    ~TimeDisplay() override;

    // The cursor text from the active panel's caret; nothing without a current view.
    void RefreshCursor();
    // The start, stop and span texts from the active panel's selection; nothing without a view.
    void RefreshSelection();

    const QString& CursorText() const { return cursor_; }
    const QString& StartText() const { return start_; }
    const QString& StopText() const { return stop_; }
    const QString& SpanText() const { return span_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TimeDisplay(faceton::CSettingsStore& settings, CurrentView currentView, QWidget* mainWindow);
    void PlaceBeside(const QWidget* mainWindow);

    faceton::CSettingsStore& settings_;
    CurrentView currentView_;
    QString cursor_;
    QString start_;
    QString stop_;
    QString span_;
    QFont large_;
    QFont small_;
};
