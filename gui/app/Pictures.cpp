/*
 * Paints each picture into a fresh pixmap with QPainter, using fixed pixel coordinates, so no
 * image files are needed. For a button, ButtonIcon supplies a clear canvas and DrawButton tries a
 * drawn symbol first, then the short text from FilterLabel; a command with neither yields a null
 * icon. The helpers leave pens, brushes and shifts changed on the painter, but these end with it
 * because every picture has its own. Nothing is cached, so each call paints again. QPixmap needs
 * the GUI application object to exist first.
 */
#include "gui/app/Pictures.h"

#include <cmath>

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kButtonSize = 20;

// The handle starts at 12.2, just outside the lens, whose edge on the diagonal lies at 8 + 5.5 *
// 0.707, about 11.9. Without plus only the horizontal bar is drawn, which makes the minus sign.
void DrawMagnifier(QPainter& p, bool plus)
{
    p.setPen(QPen(Qt::black, 1.6));
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    p.setPen(QPen(Qt::black, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.2, 12.2), QPointF(17.5, 17.5));
    p.setPen(QPen(Qt::black, 1.4));
    p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
    if (plus)
        p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
}

// fillPath ignores the painter's current pen and brush, so callers need not reset them, and the
// corners may come in either direction.
void DrawTriangle(QPainter& p, QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, Qt::black);
}

// A short label for the buttons of the filter bar.
const char* FilterLabel(Cmd id)
{
    switch (id) {
    case Cmd::ImpulseNoise: return "IN";
    case Cmd::ContinuousNoise: return "CN";
    case Cmd::HarmonicReject: return "HR";
    case Cmd::DynamicNoise: return "DN";
    case Cmd::Denoise:
        return "DE";
    case Cmd::Declick:
        return "DC";
    case Cmd::Dehum:
        return "DH";
    case Cmd::LowPass: return "LP";
    case Cmd::BandPass: return "BP";
    case Cmd::HighPass: return "HP";
    case Cmd::Notch: return "N";
    case Cmd::GraphicEq: return "EQ";
    case Cmd::FileConversion: return "K";
    case Cmd::Speed: return "G";
    case Cmd::Reverb: return "R";
    // The null pointer tells DrawButton that the command has no label either.
    default: return nullptr;
    }
}

void DrawPage(QPainter& p, const QColor& fill)
{
    p.setPen(Qt::black);
    p.setBrush(fill);
    p.drawRect(4, 2, 11, 15);
}

bool DrawButton(QPainter& p, Cmd id)
{
    switch (id) {
    case Cmd::Rewind:
        p.fillRect(3, 4, 2, 12, Qt::black);
        DrawTriangle(p, {16, 4}, {16, 16}, {6, 10});
        return true;
    case Cmd::Pause:
        p.fillRect(5, 4, 3, 12, Qt::black);
        p.fillRect(12, 4, 3, 12, Qt::black);
        return true;
    case Cmd::Forward:
        DrawTriangle(p, {4, 4}, {4, 16}, {14, 10});
        p.fillRect(15, 4, 2, 12, Qt::black);
        return true;
    case Cmd::Record:
        // A new painter has a black pen, which would otherwise outline the red dot.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 0, 0));
        p.drawEllipse(QPointF(10, 10), 6, 6);
        return true;
    case Cmd::Stop: p.fillRect(5, 5, 10, 10, Qt::black); return true;
    case Cmd::Play: DrawTriangle(p, {6, 3}, {6, 17}, {16, 10}); return true;
    case Cmd::Loop:
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(3, 3, 14, 14);
        p.setPen(QPen(QColor(0, 90, 0), 1.6));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // one starts at the top and runs 270 degrees to the right-hand side, leaving the upper
        // right quarter open for the arrowhead.
        p.drawArc(QRectF(6, 6, 8, 8), 90 * 16, 270 * 16);
        DrawTriangle(p, {10, 4}, {10, 8.5}, {13, 6.2});
        return true;
    case Cmd::ZoomIn: DrawMagnifier(p, true); return true;
    case Cmd::ZoomOut: DrawMagnifier(p, false); return true;
    case Cmd::OpenSource:
        p.setPen(Qt::black);
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(2, 6, 15, 10);
        p.drawLine(2, 6, 5, 3);
        p.drawLine(5, 3, 9, 3);
        return true;
    case Cmd::SaveDestinationAs:
        p.setPen(Qt::black);
        p.setBrush(QColor(60, 60, 140));
        p.drawRect(3, 3, 14, 14);
        p.fillRect(6, 3, 8, 5, Qt::white);
        p.fillRect(6, 11, 8, 6, QColor(200, 200, 200));
        return true;
    case Cmd::Cut:
        p.setPen(QPen(Qt::black, 1.3));
        p.drawLine(6, 3, 12, 13);
        p.drawLine(14, 3, 8, 13);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(6.5, 15), 2.5, 2.5);
        p.drawEllipse(QPointF(13.5, 15), 2.5, 2.5);
        return true;
    case Cmd::Copy:
        DrawPage(p, Qt::white);
        // Moves the origin, so the same page lands at (7, 4) and its white fill hides part of the
        // first one.
        p.translate(3, 2);
        DrawPage(p, Qt::white);
        return true;
    case Cmd::PasteOver:
        p.setPen(Qt::black);
        p.setBrush(QColor(180, 130, 70));
        p.drawRect(3, 3, 12, 15);
        p.translate(4, 3);
        DrawPage(p, Qt::white);
        return true;
    // The braces limit the life of font; without them the default label below would jump past its
    // initialisation, which C++ rejects.
    case Cmd::HelpTopics: {
        p.setPen(Qt::black);
        QFont font("Arial");
        font.setBold(true);
        // A size in pixels, not points, keeps the glyph within the fixed canvas whatever the
        // screen resolution.
        font.setPixelSize(16);
        p.setFont(font);
        p.drawText(QRect(0, 0, kButtonSize, kButtonSize), Qt::AlignCenter, "?");
        return true;
    }
    default: break;
    }
    if (const char* label = FilterLabel(id)) {
        QFont font("Arial");
        font.setBold(true);
        font.setPixelSize(9);
        p.setFont(font);
        p.setPen(QColor(0, 60, 120));
        p.drawText(QRect(0, 0, kButtonSize, kButtonSize), Qt::AlignCenter, label);
        return true;
    }
    return false;
}

} // namespace

QIcon ButtonIcon(Cmd id)
{
    QPixmap picture(kButtonSize, kButtonSize);
    // A new pixmap has undefined contents; the clear fill also lets the tool bar show through
    // around the symbol.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    if (!DrawButton(p, id))
        return {};
    // Painting has to finish before the icon takes its copy of the pixmap.
    p.end();
    return QIcon(picture);
}

QIcon ProgramIcon()
{
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(30, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 60, 60);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(24, 24, 16, 16);
    p.setPen(QPen(QColor(255, 255, 160), 2));
    QPainterPath wave;
    wave.moveTo(6, 32);
    // Two full sine periods over 52 pixels, fading exponentially. The minus sign makes the first
    // swing go up, as y grows downwards: at x = 12 the height is about 14 * 0.99 * 0.86 = 12, so y
    // is about 20.
    for (int x = 6; x <= 58; ++x)
        wave.lineTo(x, 32 - 14 * std::sin((x - 6) / 52.0 * 6.2831853 * 2) * std::exp(-(x - 6) / 40.0));
    // The red brush is still set, and drawPath would fill the open curve with it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    p.end();
    return QIcon(picture);
}

QPixmap SplashPicture()
{
    QPixmap picture(420, 220);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 220);
    sky.setColorAt(0, QColor(20, 30, 60));
    sky.setColorAt(1, QColor(70, 40, 30));
    p.fillRect(picture.rect(), sky);
    // QIcon does not enlarge a pixmap, so the 64 x 64 original comes back and ends well left of
    // the text at x = 140.
    p.drawPixmap(24, 24, ProgramIcon().pixmap(96, 96));
    QFont title("Arial");
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 255, 192));
    p.drawText(QRect(140, 30, 270, 60), Qt::AlignLeft | Qt::AlignVCenter, "Faceton");
    QFont text("Arial");
    text.setPixelSize(14);
    p.setFont(text);
    p.setPen(Qt::white);
    p.drawText(QRect(140, 90, 270, 60), Qt::AlignLeft | Qt::TextWordWrap,
        "Restaurieren und Bearbeiten von Schallplatten-, Band- und Rundfunkaufnahmen");
    p.setPen(QPen(QColor(255, 255, 0), 1.5));
    QPainterPath wave;
    wave.moveTo(20, 180);
    // The slow second sine swells and fades the fast one. The product stays within 18 pixels of y
    // = 180, clear of the text box that ends at 150.
    for (int x = 20; x <= 400; ++x)
        wave.lineTo(x, 180 + 18 * std::sin(x / 9.0) * std::sin(x / 61.0));
    p.drawPath(wave);
    return picture;
}

QPixmap BackgroundPicture()
{
    QPixmap picture(64, 64);
    picture.fill(QColor(96, 104, 120));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(108, 116, 134), 1));
    // Radii 8 to 44. Rings wider than 32 are cut at the tile's edges, but the tile is symmetrical,
    // so their arcs meet those of the neighbouring tiles.
    for (int r = 8; r < 46; r += 6)
        p.drawEllipse(QPointF(32, 32), r, r);
    return picture;
}
