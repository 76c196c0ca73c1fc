#pragma once
// What the view tests share: the document test's services in a folder of their own, wave files
// that look like recordings, and looking at grabbed images.

#include <QImage>
#include <QString>

#include <memory>
#include <string>

#include "core/doc/CKavixDoc.h"
#include "support/DocFixture.h"

namespace faceton::test {

// The document fixture's folder, services, prompter and host outside a GoogleTest run.
class ViewHarness : public DocFixture {
public:
    ViewHarness() = default;
    void TestBody() override { }

    // A wave of seconds whose tone swells and fades in bursts, as music does; the right channel
    // of a stereo file is the left at two thirds of its level.
    std::string MakeMusic(const std::string& name, const WaveLayout& layout, double seconds);
    // A document with path as its source; the view is not shown yet.
    std::unique_ptr<CKavixDoc> NewDocument(const std::string& path);
    // Saves an image where it can be looked at: $FACETON_SCREENSHOT_DIR, else the test folder.
    static void SaveScreenshot(const QImage& image, const QString& name);

    using DocFixture::dir;
    using DocFixture::host;
    using DocFixture::prompter;
    using DocFixture::services;
};

// Pixels of a column range [left, right) x [top, bottom) of image with exactly this colour.
int CountColour(const QImage& image, const QRect& area, QRgb colour);

} // namespace faceton::test
