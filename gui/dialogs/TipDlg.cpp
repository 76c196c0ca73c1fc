/*
 * Shows one tip at a time in a window of fixed size and offers it when the program starts. The
 * dialog owns the tip state: the constructor reads the text, the start setting and whether Next is
 * usable from it, and a click on Next advances it before the label is filled again. The check box
 * is passed back to the state only in accept.
 */
#include "gui/dialogs/TipDlg.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "core/platform/Services.h"

namespace {

// Dialog units of the window's font in pixels.
QRect Units(int left, int top, int width, int height)
{
    // Each value is scaled and cut to whole pixels on its own, multiplying first so that the
    // fraction is lost only once: 231 x 164 units give 1617 / 4 = 404 by 2132 / 8 = 266 pixels.
    auto x = [](int u) { return u * 7 / 4; };
    auto y = [](int u) { return u * 13 / 8; };
    return {x(left), y(top), x(width), y(height)};
}

// The 40 x 53 picture beside the heading: a light bulb.
QPixmap TipPicture()
{
    QPixmap picture(40, 53);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 255, 0));
    p.drawEllipse(QRectF(6, 4, 28, 28));
    p.setBrush(QColor(128, 128, 128));
    p.drawRect(QRectF(13, 33, 14, 12));
    p.drawLine(QPointF(13, 37), QPointF(27, 37));
    p.drawLine(QPointF(13, 41), QPointF(27, 41));
    p.setBrush(Qt::black);
    p.drawRect(QRectF(16, 45, 8, 4));
    return picture;
}

// White area with the picture at its top left and the heading beside it.
class CTipPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const QPixmap picture = TipPicture();
        p.drawPixmap(0, 0, picture);
        const QRect heading(picture.width(), 0, width() - picture.width(), picture.height());
        p.setPen(Qt::black);
        p.drawText(heading, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromUtf8(faceton::kTipHeading));
    }
};

} // namespace

CTipDlg::CTipDlg(faceton::Services& services, QWidget* parent)
    : QDialog(parent)
    , state_(services.settings, services.prompter)
{
    setWindowTitle(QString::fromUtf8(faceton::kTipCaption));
    setFixedSize(Units(0, 0, 231, 164).size());
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setGeometry(Units(12, 11, 207, 123));
    auto* picture = new CTipPicture(this);
    picture->setGeometry(Units(20, 17, 190, 111));
    // Created after the picture widget with the same parent, so the label lies above it; its white
    // background makes it blend with the area beneath.
    tip_ = new QLabel(QString::fromStdString(state_.TipText()).trimmed(), this);
    tip_->setGeometry(Units(28, 63, 177, 60));
    tip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tip_->setWordWrap(true);
    tip_->setAutoFillBackground(true);
    QPalette white = tip_->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    tip_->setPalette(white);
    showAtStart_ = new QCheckBox(QString::fromUtf8(faceton::kTipShowAtStartText), this);
    showAtStart_->setGeometry(Units(13, 146, 95, 10));
    showAtStart_->setChecked(state_.ShowAtStartup());
    next_ = new QPushButton(QString::fromUtf8(faceton::kTipNextText), this);
    next_->setGeometry(Units(109, 143, 50, 14));
    next_->setEnabled(state_.HasFile());
    // Without this, Next would become the default button on taking the focus, and Enter would go
    // to another tip instead of closing the window.
    next_->setAutoDefault(false);
    auto* close = new QPushButton(QString::fromUtf8(faceton::kTipCloseText), this);
    close->setGeometry(Units(168, 143, 50, 14));
    close->setDefault(true);
    connect(next_, &QPushButton::clicked, this, [this] {
        state_.NextTip();
        tip_->setText(QString::fromStdString(state_.TipText()).trimmed());
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CTipDlg::accept()
{
    state_.SetShowAtStartup(showAtStart_->isChecked());
    state_.CloseWithButton();
    QDialog::accept();
}

void OfferTipAtStart(faceton::Services& services, const std::vector<std::string>& arguments, QWidget* parent)
{
    if (faceton::IsAutomationStart(arguments))
        return;
    // The start setting is read from the dialog's own state, so the dialog is built even when it
    // is not shown; as a local it ends, together with that state, on return.
    CTipDlg dialog(services, parent);
    if (dialog.State().ShowAtStartup())
        dialog.exec();
}
