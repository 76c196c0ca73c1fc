/*
 * Keeps a single floating window that shows texts fetched from the current view's active panel.
 * Open creates the window or raises the existing one, and openDisplay is how Current finds it. The
 * refresh methods copy the texts into members and ask for a paint; paintEvent draws those copies
 * and asks the view callback only whether a view exists.
 */
#include "gui/view/TimeDisplay.h"

#include <QCloseEvent>
#include <QPainter>
#include <QStyle>

#include "core/doc/CImpluse.h"
#include "core/platform/SettingsStore.h"

namespace {

// Set by Open and cleared by closeEvent or the destructor, whichever comes first.
TimeDisplay* openDisplay = nullptr;

const QString kNoTime = QStringLiteral("--:--:--:--");
// The window's client area: 134 x 49 dialog units of the dialog font.
constexpr int kClientWidth = 134 * 3 / 2;
// 49 * 13 / 8 is cut to 79 pixels; the width comes to 201.
constexpr int kClientHeight = 49 * 13 / 8;

QFont ArialFont(int pixelHeight, int weight)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(1, pixelHeight));
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::PreferQuality);
    return font;
}

} // namespace

TimeDisplay* TimeDisplay::Open(
    faceton::CSettingsStore& settings, CurrentView currentView, QWidget* mainWindow)
{
    // With a window already open the arguments are not used; it keeps the settings and callback it
    // was made with.
    if (openDisplay) {
        openDisplay->show();
        openDisplay->raise();
        return openDisplay;
    }
    auto* display = new TimeDisplay(settings, std::move(currentView), mainWindow);
    openDisplay = display;
    settings.WriteProfileInt(faceton::settings::kDispWindowLastState, 1);
    // Where it was last is stored on closing but does not decide where it opens.
    display->PlaceBeside(mainWindow);
    // The texts are filled before show(), so the first paint already has them.
    display->RefreshCursor();
    display->RefreshSelection();
    display->show();
    return display;
}

TimeDisplay* TimeDisplay::Current()
{
    return openDisplay;
}

TimeDisplay::TimeDisplay(faceton::CSettingsStore& settings, CurrentView currentView, QWidget* mainWindow)
    : QWidget(
        mainWindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , settings_(settings)
    , currentView_(std::move(currentView))
    , cursor_(kNoTime)
    , start_(kNoTime)
    , stop_(kNoTime)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Cursor Position"));
    setFixedSize(kClientWidth, kClientHeight);
}

TimeDisplay::~TimeDisplay()
{
    // A closed window is deleted later, and a new one may have been opened by then; the test keeps
    // the new window's pointer.
    if (openDisplay == this)
        openDisplay = nullptr;
}

void TimeDisplay::PlaceBeside(const QWidget* mainWindow)
{
    if (!mainWindow)
        return;
    const QRect main = mainWindow->frameGeometry();
    const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int captionButton = style()->pixelMetric(QStyle::PM_TitleBarButtonSize);
    // QRect::right() is the last column inside, hence the + 1. With a main window 1000 wide at 0,
    // a scroll bar extent of 16 and this window 201 wide, x is 1000 - 48 - 201 = 751.
    move(main.right() + 1 - 3 * arrow - frameGeometry().width(), main.top() + 2 * captionButton + 5);
}

void TimeDisplay::RefreshCursor()
{
    const faceton::CImpluse* view = currentView_ ? currentView_() : nullptr;
    if (!view)
        return;
    cursor_ = QString::fromStdString(view->ActivePanel().CaretText());
    update();
}

void TimeDisplay::RefreshSelection()
{
    const faceton::CImpluse* view = currentView_ ? currentView_() : nullptr;
    if (!view)
        return;
    const faceton::SelectionTimeTexts texts = view->ActivePanel().SelectionTexts();
    start_ = QString::fromStdString(texts.start);
    stop_ = QString::fromStdString(texts.stop);
    span_ = QString::fromStdString(texts.span);
    update();
}

void TimeDisplay::resizeEvent(QResizeEvent* event)
{
    const int h = height();
    // A height of 79 gives 31 pixels for the cursor text and 13 for the lines below.
    large_ = ArialFont(4 * h / 10, 500);
    small_ = ArialFont(h / 6, 400);
    QWidget::resizeEvent(event);
}

void TimeDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Without a view the window stays black, which hides texts left from the last one.
    if (!currentView_ || !currentView_())
        return;
    painter.setPen(QColor(0, 255, 0));
    painter.setFont(large_);
    painter.drawText(QRect(0, 0, width(), height()), Qt::AlignHCenter | Qt::AlignTop, cursor_);
    painter.setFont(small_);
    const int t = QFontMetrics(small_).height();
    const int bottom = height();
    const auto line = [&](const QString& text, int lineBottom) {
        painter.drawText(QRect(0, lineBottom - t, width(), t), Qt::AlignLeft | Qt::AlignBottom, text);
    };
    line(QStringLiteral("Start = ") + start_, bottom - 2 * t);
    line(QStringLiteral("Stop = ") + stop_, bottom - t);
    line(QStringLiteral("Span = ") + span_, bottom);
}

void TimeDisplay::closeEvent(QCloseEvent* event)
{
    const QRect frame = frameGeometry();
    settings_.WriteProfileInt(faceton::settings::kDispWindowLastXPos, frame.left());
    settings_.WriteProfileInt(faceton::settings::kDispWindowLastYPos, frame.top());
    settings_.WriteProfileInt(faceton::settings::kDispWindowLastState, 0);
    // Cleared here because WA_DeleteOnClose destroys the window only after this event; Current()
    // must not return a closing window.
    if (openDisplay == this)
        openDisplay = nullptr;
    event->accept();
}
