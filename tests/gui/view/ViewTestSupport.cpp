/*
 * Synthesises repeatable wave files for the view tests, opens documents on the harness's shared
 * services, and saves or counts pixels in the images grabbed from the views.
 */
#include "ViewTestSupport.h"

#include <QDir>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace faceton::test {

std::string ViewHarness::MakeMusic(const std::string& name, const WaveLayout& layout, double seconds)
{
    const auto frames = static_cast<size_t>(seconds * layout.rate);
    const double full = (1 << (layout.bits - 1)) - 1;
    std::vector<int32_t> values;
    values.reserve(frames * static_cast<size_t>(layout.channels));
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / layout.rate;
        // Bursts every 0.8 s, each swelling fast and fading slowly, over a quiet floor.
        const double phase = std::fmod(t, 0.8) / 0.8;
        // The rise is capped at phase 1/8, 0.1 s into a burst, where the envelope peaks near 0.63,
        // so the trace never touches full scale.
        const double envelope = 0.08 + 0.85 * std::min(1.0, phase * 8) * std::exp(-3.5 * phase);
        const double tone = std::sin(2 * M_PI * 220 * t) + 0.4 * std::sin(2 * M_PI * 1375 * t + 0.5);
        // 1.4 is the sum of both sine amplitudes, which keeps the scaled tone within -1 to 1.
        const auto value = static_cast<int32_t>(full * envelope * tone / 1.4);
        values.push_back(value);
        if (layout.channels == 2)
            values.push_back(value * 2 / 3);
    }
    return MakeWave(name, layout, ValueBytes(layout, values));
}

std::unique_ptr<CKavixDoc> ViewHarness::NewDocument(const std::string& path)
{
    return std::make_unique<CKavixDoc>(services, clipboard, host, path);
}

void ViewHarness::SaveScreenshot(const QImage& image, const QString& name)
{
    const QByteArray folder = qgetenv("FACETON_SCREENSHOT_DIR");
    // An unset and an empty variable both end here, writing nothing.
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name);
}

// The mask drops alpha, so only red, green and blue must match.
int CountColour(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    // Clipping keeps pixel() inside the image; an area wholly outside counts 0. QRect's right and
    // bottom are inclusive, hence <= below.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

} // namespace faceton::test
