// The waveform view on an hour-long recording: from opening the file (with the peak file built
// from scratch) to the first painted panel, and a full redraw of one panel 1280 pixels wide,
// over the whole file (bars from the peak file) and zoomed in (a line through the samples).

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "core/doc/CKavixDoc.h"
#include "core/doc/ClipboardFile.h"
#include "core/doc/DocumentHost.h"
#include "core/platform/Services.h"
#include "core/wave/PeakFile.h"
#include "gui/view/PanelWidget.h"
#include "gui/view/WaveView.h"
#include "support/TempDir.h"

namespace {

using namespace faceton;

constexpr uint32_t kHourBytes = 3600u * 176400u; // one hour at 44.1 kHz stereo 16 bit
constexpr int kPanelWidth = 1280;

class NoHost : public DocumentHost {
public:
    bool OpenDocumentFile(const std::string&) override { return false; }
    void CloseDocument(CKavixDoc&) override { }
    bool StopIfBusy() override { return false; }
    std::optional<MakeDestinationChoice> AskMakeDestination(const FileDialogRequest&) override { return {}; }
    void OpenPlaylist(const std::vector<std::string>&) override { }
    void ViewsChanged(CKavixDoc&) override { }
    void StartPlayCursorTimer(CKavixDoc&) override { }
};

struct Hour {
    Hour()
    {
        if (!bench::WriteStaircaseWave(path, kHourBytes))
            std::abort();
    }

    test::TempDir folder;
    std::string path = folder.File("hour.wav");
    bench::SilentPrompter prompter;
    HeadlessPump pump;
    ManualClock clock;
    CSettingsStore settings {folder.Path() / "Sonavel.ini"};
    CPrivateProfile presets {folder.Path() / "KavixmoPresets.INI"};
    Services services {prompter, pump, clock, settings, presets, AppSettings {}};
    ClipboardFile clipboard;
    NoHost host;
};

Hour& SharedHour()
{
    static Hour hour;
    return hour;
}

// A document window's view of the hour, shown at 1280 + sliders by 600 pixels.
struct OpenView {
    explicit OpenView(Hour& hour)
        : doc(hour.services, hour.clipboard, hour.host, hour.path)
        , view(hour.services, doc)
    {
        view.resize(kPanelWidth + 60, 600);
        view.show();
        // The sliders' width comes from the style: make the panel itself 1280 pixels wide.
        view.resize(view.width() - (view.PanelView(PanelId::Source).width() - kPanelWidth), 600);
        QCoreApplication::processEvents();
    }

    CKavixDoc doc;
    WaveView view;
};

void BM_OpenHourToFirstPaintedPanel(benchmark::State& state)
{
    Hour& hour = SharedHour();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(PeakFileName(hour.path));
        auto open = std::make_unique<OpenView>(hour);
        state.ResumeTiming();
        if (open->view.InitialUpdate() != 0) {
            state.SkipWithError("the hour could not be opened");
            break;
        }
        PanelWidget& panel = open->view.PanelView(PanelId::Source);
        panel.RedrawImage();
        if (!std::filesystem::exists(PeakFileName(hour.path))) {
            state.SkipWithError("no peak file was built");
            break;
        }
        benchmark::DoNotOptimize(panel.Image().cacheKey());
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kHourBytes);
}
BENCHMARK(BM_OpenHourToFirstPaintedPanel)->Unit(benchmark::kMillisecond)->Iterations(3);

// state.range(0): the visible bytes; 0 is the whole hour.
void BM_RedrawPanel1280(benchmark::State& state)
{
    Hour& hour = SharedHour();
    OpenView open(hour);
    if (open.view.InitialUpdate() != 0) {
        state.SkipWithError("the hour could not be opened");
        return;
    }
    CWaveDisplay& model = open.view.Model().Panel(PanelId::Source);
    const auto span = static_cast<uint32_t>(state.range(0));
    if (span != 0)
        model.Reload(kHourBytes / 2, kHourBytes / 2 + span);
    PanelWidget& panel = open.view.PanelView(PanelId::Source);
    if (panel.width() != kPanelWidth) {
        state.SkipWithError("the panel is not 1280 pixels wide");
        return;
    }
    for (auto _ : state) {
        panel.RedrawImage();
        benchmark::DoNotOptimize(panel.Image().cacheKey());
    }
    state.counters["bar_mode"] = model.BarMode();
    state.counters["points"] = model.PointCount();
}
BENCHMARK(BM_RedrawPanel1280)->Arg(0)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
