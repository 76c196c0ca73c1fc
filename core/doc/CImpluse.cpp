#include "core/doc/CImpluse.h"

#include <algorithm>
#include <limits>

#include "core/doc/CKavixDoc.h"
#include "core/platform/Services.h"
#include "core/wave/CWaveFile.h"

namespace faceton {

CImpluse::CImpluse(Services& services, CKavixDoc& document)
    : services_(services)
    , document_(document)
    , source_(services)
    , destination_(services)
    , showSourceWave_(services.settings.GetProfileInt(settings::kShowSourcePeak) != 0)
    , showDestWave_(services.settings.GetProfileInt(settings::kShowDestPeak) != 0)
{
}

int CImpluse::OnInitialUpdate()
{
    WaitCursorScope wait(services_.pump);
    services_.pump.ShowStatusText("Bitte warten, die Hüllkurve wird erzeugt...");
    const int code = source_.Open(document_.SourcePath(), showSourceWave_);
    services_.pump.ShowStatusText("Fertig");
    active_ = PanelId::Source;
    return code;
}

void CImpluse::OnUpdate()
{
    WaitCursorScope wait(services_.pump);
    const std::string path = document_.DestinationPath();
    if (path.empty()) {
        destination_.Close();
    } else if (destination_.Open(path, showDestWave_) != WaveOk) {
        document_.DropDestination();
        return;
    } else if (document_.SyncMode()) {
        ShowScaled(source_, destination_);
    }
    services_.pump.ShowStatusText("Fertig");
}

void CImpluse::ZoomIn()
{
    ActivePanel().ZoomIn();
    Synchronise(active_);
}

void CImpluse::ZoomOut(bool reset, int factor)
{
    ActivePanel().ZoomOut(reset, factor);
    Synchronise(active_);
}

void CImpluse::ScrollTo(PanelId id, ScrollCode code, int position)
{
    Panel(id).ScrollTo(code, position);
    if (services_.settings.GetProfileInt(settings::kSyncHScroll) != 0)
        Synchronise(id);
}

void CImpluse::Synchronise(PanelId from)
{
    if (!document_.SyncMode() || document_.DestinationPath().empty())
        return;
    const PanelId other = from == PanelId::Source ? PanelId::Destination : PanelId::Source;
    ShowScaled(Panel(from), Panel(other));
}

void CImpluse::ShowScaled(const CWaveDisplay& from, CWaveDisplay& to)
{
    // In 64 bits: a long mono file shown beside its stereo version must not wrap around.
    const auto scale = [&](uint32_t position) {
        const uint64_t scaled = uint64_t {position} * static_cast<uint64_t>(to.Channels())
            / static_cast<uint64_t>(std::max(1, from.Channels()));
        return static_cast<uint32_t>(std::min<uint64_t>(scaled, std::numeric_limits<uint32_t>::max()));
    };
    to.Reload(scale(from.GetViewStart()), scale(from.GetViewEnd()));
}

} // namespace faceton
