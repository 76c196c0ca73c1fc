/*
 * Turns a byte range of one wave file into a buffer of display values, and keeps the selection,
 * markers, caret and zoom history that go with it. Positions are byte offsets into the wave data,
 * not samples or pixels; XToPos and PosToX convert them by the current view and panel rectangle.
 * Open must come first, since Reload does nothing without a path. Zooming and scrolling end in
 * Reload, which sets the view and lets LoadDisplayBuffer choose between the wave file and its peak
 * file. Marker edits are written to the peak file's header, and a load through the peak file takes
 * the markers back from there.
 */
#include "core/doc/CWaveDisplay.h"
#include "core/wave/WaveMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "core/platform/Services.h"
#include "core/wave/CWaveFile.h"
#include "core/wave/EditJournal.h"

namespace faceton {

namespace {

// Below this many samples per display value the wave file itself is read, not its peak file.
constexpr int64_t kPeakReadFactor = CWaveDisplay::kDecimation / 2;
// A view never shows fewer than this many bytes per channel.
constexpr uint32_t kMinViewBytesPerChannel = 16;
// Bounds the memory for a peak read: the chunk holds this many entries times the channel count,
// however long the view is.
constexpr int kPeakEntriesPerRead = 1024;

// Takes a signed 64-bit value so that callers can let their arithmetic go below zero or past the
// end before it is cut to 0..high.
uint32_t ClampToU32(int64_t value, uint32_t high)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, high));
}

// A file whose time cannot be read counts as infinitely old, so a missing peak file compares as
// older than its wave and PeakFileIsStale asks for a rebuild.
std::filesystem::file_time_type WriteTime(const std::string& path)
{
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    return error ? std::filesystem::file_time_type::min() : time;
}

} // namespace

CWaveDisplay::CWaveDisplay(Services& services)
    : services_(services)
{
}

void CWaveDisplay::SetRect(const PanelRect& rect)
{
    rect_ = rect;
    band_ = rect;
    Touch();
}

// The right and bottom edges are exclusive, so two panels that share an edge never both claim a
// point on it.
bool CWaveDisplay::Contains(int x, int y) const
{
    return x >= rect_.left && x < rect_.right && y >= rect_.top && y < rect_.bottom;
}

void CWaveDisplay::SetColours(uint32_t background, uint32_t selection)
{
    backgroundColour_ = background;
    selectionColour_ = selection;
    Touch();
}

int CWaveDisplay::Open(const std::string& path, bool showWave)
{
    Touch();
    showWave_ = showWave;
    wavePath_ = path;
    peakPath_ = PeakFileName(path);
    // An edit that a crash stopped half-way is settled before anything is read from the file.
    if (!RecoverInterruptedEdit(path, services_.prompter))
        return WaveErrOpen;
    WaveInfo info;
    if (const int code = CWaveFile::GetWaveInfo(path, info, &services_.prompter); code != WaveOk)
        return code;
    // This sets length_, which must happen before the markers are read: TakeMarkers clamps every
    // marker to it, and a length left from the former file would cut or admit the wrong ones.
    TakeFormat(info.dataBytes, info.channels, static_cast<int>(info.samplesPerSec), info.blockAlign,
        info.bitsPerSample);
    selStart_ = 0;
    selEnd_ = length_;
    // Before any rebuild: a rebuild writes the panel's table into the peak file, and that must be
    // this file's table, not the one of the file shown before.
    ReadMarkerTable();
    // A rebuild that fails leaves the envelope stale; the panel shows the file all the same.
    peakFileMadeOnOpen_ = PeakFileIsStale() && RebuildPeakFile(0, 0) == 0;
    // An end of 0 stands for the end of the data, so this shows the whole file.
    Reload(0, 0);
    return WaveOk;
}

// Returns the panel to its empty state. Length and view become one byte instead of zero, which
// leaves the position and time arithmetic a span that is not empty. The cleared path turns Reload
// into a no-op, and the emptied buffer is allocated again by the next TakeFormat because its size
// no longer matches.
void CWaveDisplay::Close()
{
    Touch();
    length_ = 1;
    viewStart_ = selStart_ = 0;
    viewEnd_ = selEnd_ = 1;
    buffer_.clear();
    pointCount_ = 0;
    vzoom_ = 1;
    voffset_ = 0;
    zoomDepth_ = 0;
    sampleRate_ = 1;
    channels_ = 1;
    showWave_ = true;
    wavePath_.clear();
    peakPath_.clear();
    // An empty panel has no markers: commands that need them must not act on a file no longer shown.
    markers_.count = 0;
    selectedMarker_ = -1;
    caretPos_ = -1;
    cursorPos_ = 0;
}

void CWaveDisplay::TakeFormat(
    uint32_t dataBytes, int channels, int sampleRate, int blockAlign, int bitsPerSample)
{
    length_ = dataBytes;
    channels_ = channels;
    sampleRate_ = sampleRate;
    // At least 1, because the peak reader's group size is a multiple of this and is used as a
    // divisor.
    blockAlign_ = std::max(1, blockAlign);
    bitsPerSample_ = bitsPerSample;
    // Rounds up to whole bytes: 12 bits take 2 bytes, 24 bits take 3.
    bytesPerSample_ = (bitsPerSample + 7) / 8;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%4.1fkHz", sampleRate * 0.001);
    formatLabel_ = std::string(channels == 1 ? "Mono, " : "Stereo, ") + rate;
    // The buffer is replaced only when its size is wrong. TakeFormat runs on each load from the
    // wave, so clearing the old values is left to the read that follows.
    if (buffer_.size() != static_cast<size_t>(Capacity()) + 1)
        buffer_.assign(static_cast<size_t>(Capacity()) + 1, 0);
}

void CWaveDisplay::ReadMarkerTable()
{
    PeakMarkerTable table;
    PeakFileReader reader;
    // An old peak file is reported when the display reads its envelope, not here as well.
    if (reader.Open(peakPath_, table, nullptr) == PeakOpenResult::Ok)
        TakeMarkers(table);
    else
        markers_.count = 0;
}

void CWaveDisplay::TakeMarkers(const PeakMarkerTable& table)
{
    markers_ = table;
    // A peak file written elsewhere, or left from before the file was cut, may hold markers out
    // of order or past the data: the commands that walk them rely on order and range.
    for (int i = 0; i < markers_.count; ++i)
        markers_.entries[i].position = ClampedPosition(markers_.entries[i].position);
    std::stable_sort(markers_.entries.begin(), markers_.entries.begin() + markers_.count,
        [](const PeakMarker& a, const PeakMarker& b) { return a.position < b.position; });
}

uint32_t CWaveDisplay::ClampedPosition(uint32_t position) const
{
    return std::min(position, length_);
}

// Equal times count as up to date; only a peak file strictly older than the wave is stale.
bool CWaveDisplay::PeakFileIsStale() const
{
    return WriteTime(peakPath_) < WriteTime(wavePath_);
}

void CWaveDisplay::Reload(uint32_t start, uint32_t end)
{
    if (wavePath_.empty())
        return;
    Touch();
    // An end of 0 is exempt from the swap because it means "to the end": (5000, 0) must stay a
    // view from 5000 onward and not become 0 to 5000.
    if (end != 0 && start > end)
        std::swap(start, end);
    viewStart_ = start;
    viewEnd_ = end;
    LoadDisplayBuffer();
}

// Fills the buffer for the current view and corrects the view on the way. The format is taken from
// the file again on each load, so a file whose length has changed since the last one gets its view
// clamped to the new length.
void CWaveDisplay::LoadDisplayBuffer()
{
    if (!showWave_) {
        std::fill(buffer_.begin(), buffer_.end(), 0);
        pointCount_ = Capacity();
        if (viewEnd_ == 0)
            viewEnd_ = length_;
        return;
    }
    CWaveFile wave;
    if (wave.OpenRead(wavePath_) != WaveOk) {
        formatLabel_ = "Error reading file";
        viewStart_ = selStart_ = 0;
        viewEnd_ = selEnd_ = 1;
        return;
    }
    const WaveFormat& format = wave.Format();
    TakeFormat(wave.DataBytes(), format.channels, static_cast<int>(format.samplesPerSec), format.blockAlign,
        format.bitsPerSample);
    if (viewEnd_ == 0 || viewEnd_ > length_)
        viewEnd_ = length_;
    // Keeps the start from passing the end, as the unsigned subtraction below would otherwise wrap
    // to a huge sample count.
    viewStart_ = std::min(viewStart_, viewEnd_);
    viewStart_ = wave.AlignToBlock(viewStart_);
    viewEnd_ = wave.AlignToBlock(viewEnd_);
    // Counts single values, not frames: in a stereo file each frame contributes two.
    const uint64_t samples = (viewEnd_ - viewStart_) / static_cast<uint32_t>(bytesPerSample_);
    if (services_.app.dontUsePeakFile || samples < static_cast<uint64_t>(kPeakReadFactor * Capacity()))
        ReadFromWave(wave, samples);
    else
        ReadFromPeakFile();
}

// Reduces the view's values to at most Capacity() - 2 slots, keeping in each slot the value of
// largest magnitude with its sign. A view with fewer values than that gets one slot per value.
// Values are read block by block, so memory use does not grow with the view.
void CWaveDisplay::ReadFromWave(CWaveFile& wave, uint64_t samples)
{
    barMode_ = true;
    const uint64_t limit = static_cast<uint64_t>(Capacity()) - 2;
    uint64_t n = limit;
    if (samples < limit) {
        barMode_ = false;
        const uint32_t minimum = kMinViewBytesPerChannel * static_cast<uint32_t>(channels_);
        if (samples < minimum) {
            samples = minimum;
            viewEnd_ = viewStart_ + minimum;
        }
        n = samples;
    }
    // Bars are used only when at least 16 values fall on each slot: with 1000 slots, 16000 values
    // give bars and 15000 do not.
    if (samples / 16 < n)
        barMode_ = false;
    pointCount_ = static_cast<int>(n);
    std::fill_n(buffer_.begin(), n, 0);
    if (wave.Seek(viewStart_, SeekOrigin::Start) < 0) {
        services_.prompter.ShowMessage(kCannotReadWaveText, "", MsgIcon::Warning);
        return;
    }
    const double ratio = static_cast<double>(n) / static_cast<double>(samples);
    const bool stereo = channels_ == 2;
    const int bytesPerValue = wave.BytesPerValue();
    // Without peak files a long view would mean reading all of its data, so dispLimit ends the
    // read early; the slots not reached keep the zeros filled in above.
    const uint64_t readLimit = services_.app.dontUsePeakFile ? static_cast<uint64_t>(services_.app.dispLimit)
                                                             : std::numeric_limits<uint64_t>::max();
    for (uint64_t done = 0; done < samples;) {
        const int want = static_cast<int>(std::min<uint64_t>(kBlockValues, samples - done));
        const int bytes = wave.ReadSamples(want);
        const int got = bytes > 0 ? bytes / bytesPerValue : 0;
        const int32_t* values = wave.BlockBegin();
        for (int i = 0; i < got; ++i) {
            const uint64_t number = done + static_cast<uint64_t>(i);
            // Both values of a stereo frame share the slot pair of the frame's left value.
            const uint64_t slot = stereo
                ? 2 * static_cast<uint64_t>((number & ~uint64_t {1}) * ratio * 0.5) + (number & 1)
                : static_cast<uint64_t>(number * ratio);
            // With an odd n the right value of the last pair lands on slot n itself, outside the
            // range that was cleared.
            if (slot >= n)
                continue;
            const auto v = static_cast<int16_t>(values[i] >> 8);
            if (std::abs(v) > std::abs(buffer_[slot]))
                buffer_[slot] = v;
        }
        done += static_cast<uint64_t>(got);
        // A short read must end the loop: with nothing read, done would stand still and the loop
        // would never finish.
        if (got < want || done > readLimit)
            break;
    }
}

// Fills the buffer from the stored envelope, where one entry covers kDecimation frames and holds a
// 16-bit peak per channel. A peak file that cannot be opened is rebuilt once and tried again;
// other failures are not retried. The markers in the panel are replaced by those of the file.
void CWaveDisplay::ReadFromPeakFile()
{
    barMode_ = true;
    PeakFileReader reader;
    PeakMarkerTable table;
    PeakOpenResult opened = reader.Open(peakPath_, table, &services_.prompter);
    if (opened == PeakOpenResult::CannotOpen) {
        if (RebuildPeakFile(0, 0) != 0)
            return;
        opened = reader.Open(peakPath_, table, &services_.prompter);
    }
    if (opened != PeakOpenResult::Ok)
        return;
    TakeMarkers(table);

    const uint64_t groupBytes = static_cast<uint64_t>(blockAlign_) * kDecimation;
    const uint64_t entries = (viewEnd_ - viewStart_) / groupBytes;
    const uint64_t m = 2 * static_cast<uint64_t>(channels_) * entries; // bytes of the entries read
    const uint64_t capacity = static_cast<uint64_t>(Capacity());
    // One point per 16-bit value as long as they fit, otherwise the full capacity with several
    // entries sharing a point.
    pointCount_ = static_cast<int>(m < 2 * capacity ? m / 2 : capacity);
    std::fill_n(buffer_.begin(), pointCount_, 0);
    if (m == 0)
        return;

    const uint64_t entryBytes = 2 * static_cast<uint64_t>(channels_);
    const uint64_t points = static_cast<uint64_t>(pointCount_);
    std::vector<int16_t> chunk(static_cast<size_t>(kPeakEntriesPerRead) * channels_);
    const uint64_t first = PeakFileReader::EntryOf(viewStart_, blockAlign_);
    for (uint64_t done = 0; done < entries;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kPeakEntriesPerRead, entries - done));
        const int64_t got = reader.ReadEntries(first + done, channels_, chunk.data(), want);
        for (int64_t e = 0; e < got; ++e) {
            const uint64_t offset = (done + static_cast<uint64_t>(e)) * entryBytes;
            // For 1000 stereo entries m is 4000; with 500 points, entry 500 has offset 2000 and
            // gets 2 * (2000 * 500 / 8000) = 250, so its channels go to slots 250 and 251. Halving
            // before doubling keeps the slot even, so channels never mix.
            const uint64_t slot = channels_ == 2 ? 2 * (offset * points / (2 * m)) : offset * points / m;
            for (int c = 0; c < channels_; ++c) {
                const uint64_t at = slot + static_cast<uint64_t>(c);
                if (at >= points)
                    continue;
                // A full-scale negative peak is stored as -32768; the buffer keeps magnitudes.
                const int magnitude = std::min(32767, std::abs(static_cast<int>(chunk[e * channels_ + c])));
                buffer_[at] = static_cast<int16_t>(std::max<int>(buffer_[at], magnitude));
            }
        }
        // The comparison is signed, so a negative count ends the loop just as a short one does.
        if (got < static_cast<int64_t>(want))
            break;
        done += want;
    }
}

// Clamps to the data length but does not order the pair: whoever moves an edge past the other has
// to swap them, as FinishEdgeDrag does.
void CWaveDisplay::SetSelStart(uint32_t position)
{
    selStart_ = std::min(position, length_);
    Touch();
}

void CWaveDisplay::SetSelEnd(uint32_t position)
{
    selEnd_ = std::min(position, length_);
    Touch();
}

// Stays within the view: a point beside the panel gives the nearer end of the view, whereas
// PosUnderX extrapolates past it.
uint32_t CWaveDisplay::XToPos(int x) const
{
    if (x < rect_.left)
        return viewStart_;
    if (x > rect_.right)
        return viewEnd_;
    return PosUnderX(x);
}

// Extrapolates for an x outside the panel, limited only by the data. ZoomIn relies on this for a
// band drawn over the panel's edge.
uint32_t CWaveDisplay::PosUnderX(int x) const
{
    if (rect_.right <= rect_.left)
        return viewStart_;
    const double fraction = static_cast<double>(x - rect_.left) / (rect_.right - rect_.left);
    const double position = viewStart_ + fraction * (static_cast<double>(viewEnd_) - viewStart_);
    return ClampToU32(static_cast<int64_t>(position), length_);
}

// Positions outside the view stick to the panel's edges, so callers that care must check the view
// themselves. In a panel from x 0 to 500 showing 1000 to 3000, position 2000 gives 1000 * 500 /
// 2000 = 250. The product is 64-bit because a long view times the panel width exceeds 32 bits.
int CWaveDisplay::PosToX(uint32_t position) const
{
    if (position > viewEnd_)
        return rect_.right;
    if (position < viewStart_ || viewEnd_ == viewStart_)
        return rect_.left;
    return rect_.left
        + static_cast<int>(
            int64_t {position - viewStart_} * (rect_.right - rect_.left) / (viewEnd_ - viewStart_));
}

// Zooms to the band if BandZoom set one, otherwise to the selection, and then selects exactly what
// is shown.
void CWaveDisplay::ZoomIn()
{
    // Saved before anything changes, so that ZoomOut can restore this view with its vertical zoom
    // and offset. Once the depth reaches the last slot it stays there and further zooms overwrite
    // that slot.
    history_[zoomDepth_] = {viewStart_, viewEnd_, vzoom_, voffset_};
    if (zoomDepth_ < kZoomSlots - 1)
        ++zoomDepth_;
    if (bandZoom_) {
        // The height is negative for a band drawn upwards, hence the abs below. In a panel 200
        // high, a band of 50 multiplies the vertical zoom by 4, and the offset moves by the
        // distance between the two centres.
        const int h = band_.bottom - band_.top;
        const int height = rect_.bottom - rect_.top;
        if (h != 0)
            vzoom_ = std::clamp(vzoom_ * height / std::abs(h), 1, kMaxVZoom);
        voffset_ += (band_.top + h / 2) - (rect_.top + height / 2);
        selStart_ = PosUnderX(band_.left);
        selEnd_ = PosUnderX(band_.right);
    }
    band_ = rect_;
    bandZoom_ = false;
    cursorPos_ = 0;
    Reload(selStart_, selEnd_);
    SetSelStart(viewStart_);
    SetSelEnd(viewEnd_);
}

// Steps back to the last saved view. On a reset, or with nothing saved, it drops the history and
// either shows the whole file (factor -1) or widens the view around its centre: 4000 to 6000 with
// factor 2 becomes 3000 to 7000, cut at the ends of the data.
void CWaveDisplay::ZoomOut(bool reset, int factor)
{
    if (!reset && zoomDepth_ > 0) {
        --zoomDepth_;
        const SavedView& saved = history_[zoomDepth_];
        vzoom_ = saved.vzoom;
        voffset_ = saved.voffset;
        Reload(saved.start, saved.end);
    } else {
        zoomDepth_ = 0;
        vzoom_ = 1;
        voffset_ = 0;
        if (factor == -1) {
            Reload(0, length_);
        } else {
            const int64_t span = int64_t {viewEnd_} - viewStart_;
            const int64_t centre = viewStart_ + span / 2;
            const int64_t half = factor * span / 2;
            Reload(ClampToU32(centre - half, length_), ClampToU32(centre + half, length_));
        }
    }
    cursorPos_ = 0;
}

// Moves the view while keeping its span. At either end the view is pushed back instead of
// shortened: in 10000 bytes, a page right from 8500 to 9500 would reach 10500 and becomes 9000 to
// 10000.
void CWaveDisplay::ScrollTo(ScrollCode code, int position)
{
    const int64_t span = int64_t {viewEnd_} - viewStart_;
    const int64_t length = length_;
    int64_t step = 0;
    switch (code) {
    case ScrollCode::LineLeft:
        step = -(span / 10);
        break;
    case ScrollCode::LineRight:
        step = span / 10;
        break;
    case ScrollCode::PageLeft:
        step = -span;
        break;
    case ScrollCode::PageRight:
        step = span;
        break;
    case ScrollCode::ThumbPosition: {
        int64_t start = length * std::clamp(position, 0, kScrollRange) / kScrollRange;
        if (start + span > length)
            start = length - span;
        start = std::max<int64_t>(0, start);
        Reload(ClampToU32(start, length_), ClampToU32(start + span, length_));
        return;
    }
    default:
        return;
    }
    int64_t start = viewStart_ + step;
    int64_t end = viewEnd_ + step;
    if (start < 0) {
        start = 0;
        end = span;
    }
    if (end > length) {
        end = length;
        start = std::max<int64_t>(0, length - span);
    }
    Reload(ClampToU32(start, length_), ClampToU32(end, length_));
}

void CWaveDisplay::OffsetSliderInput(SliderCode code, int position)
{
    Touch();
    switch (code) {
    case SliderCode::LineUp:
    case SliderCode::PageUp:
        voffset_ = std::max(-kOffsetSliderLimit, voffset_ - 1000);
        break;
    case SliderCode::LineDown:
    case SliderCode::PageDown:
        voffset_ = std::min(kOffsetSliderLimit, voffset_ + 1000);
        break;
    case SliderCode::ThumbPosition:
    case SliderCode::ThumbTrack:
        voffset_ = std::clamp(position, -kOffsetSliderLimit, kOffsetSliderLimit);
        break;
    default:
        break;
    }
}

void CWaveDisplay::ZoomSliderInput(SliderCode code, int position)
{
    Touch();
    switch (code) {
    case SliderCode::LineUp:
    case SliderCode::PageUp:
        vzoom_ = std::max(1, vzoom_ - 1);
        break;
    case SliderCode::LineDown:
    case SliderCode::PageDown:
        // Single steps stop at their own limit, while dragging the thumb can reach kMaxVZoom.
        if (vzoom_ < kZoomStepLimit)
            ++vzoom_;
        break;
    case SliderCode::ThumbPosition:
    case SliderCode::ThumbTrack:
        vzoom_ = std::clamp(position, 1, kMaxVZoom);
        break;
    default:
        break;
    }
}

// The thumb's size is the visible share of the file, in units of kScrollRange; an empty file fills
// the whole range.
int CWaveDisplay::ScrollPage() const
{
    if (length_ == 0)
        return kScrollRange;
    return static_cast<int>(
        std::min<int64_t>(kScrollRange, (int64_t {viewEnd_} - viewStart_) * kScrollRange / length_));
}

int CWaveDisplay::ScrollThumb() const
{
    if (length_ == 0)
        return 0;
    return static_cast<int>(static_cast<double>(viewStart_) / length_ * kScrollRange);
}

// Any negative position removes the caret, which is stored as -1 and shown as dashes by CaretText.
void CWaveDisplay::PlaceCaret(int64_t position)
{
    caretPos_ = position < 0 ? -1 : position;
    if (caretPos_ >= 0)
        caretX_ = PosToX(ClampToU32(position, std::numeric_limits<uint32_t>::max()));
}

void CWaveDisplay::ClickAt(int x)
{
    const uint32_t position = XToPos(x);
    cursorPos_ = std::min(position, length_);
    PlaceCaret(position);
}

// Keeps start before end when one edge is dragged across the other: with 100 to 200 selected,
// dragging the start to 300 gives 200 to 300. The edge that stayed must be copied to the other
// side before it is overwritten, so the order of the two calls matters.
void CWaveDisplay::FinishEdgeDrag(bool startEdge, uint32_t position)
{
    if (startEdge) {
        if (selEnd_ < position) {
            SetSelStart(selEnd_);
            SetSelEnd(position);
        } else {
            SetSelStart(position);
        }
    } else if (position < selStart_) {
        SetSelEnd(selStart_);
        SetSelStart(position);
    } else {
        SetSelEnd(position);
    }
}

void CWaveDisplay::SelectVisible()
{
    SetSelStart(viewStart_);
    SetSelEnd(viewEnd_);
}

bool CWaveDisplay::BandSelect(const PanelRect& band)
{
    bandZoom_ = false;
    band_ = band;
    SetSelStart(XToPos(band.left));
    SetSelEnd(XToPos(band.right));
    return true;
}

bool CWaveDisplay::BandZoom(const PanelRect& band)
{
    // Tells ZoomIn to use the band instead of the selection; ZoomIn clears the flag again, so it
    // holds for one zoom.
    bandZoom_ = true;
    band_ = band;
    ZoomIn();
    return true;
}

void CWaveDisplay::AddMarker(uint32_t position)
{
    // A full table ignores the new marker without telling the caller.
    if (markers_.count >= kMaxMarkers)
        return;
    PeakMarker& marker = markers_.entries[markers_.count];
    marker.position = ClampedPosition(position);
    // The label is the count before the addition, so the first marker is "0".
    marker.SetLabel(std::to_string(markers_.count));
    ++markers_.count;
    SortAndSaveMarkers();
}

bool CWaveDisplay::DeleteMarker(int index)
{
    // An index of -1 deletes all markers; other indexes out of range change nothing and return
    // false.
    if (index == -1) {
        Touch();
        markers_.count = 0;
        SaveMarkers();
        return true;
    }
    if (index < 0 || index >= markers_.count)
        return false;
    std::copy(markers_.entries.begin() + index + 1, markers_.entries.begin() + markers_.count,
        markers_.entries.begin() + index);
    --markers_.count;
    SortAndSaveMarkers();
    return true;
}

void CWaveDisplay::MoveMarker(int index, uint32_t position)
{
    if (index < 0 || index >= markers_.count)
        return;
    markers_.entries[index].position = position;
    SortAndSaveMarkers();
}

uint32_t CWaveDisplay::MarkerPosition(int index) const
{
    return index >= 0 && index < markers_.count ? markers_.entries[index].position : 0;
}

std::string CWaveDisplay::MarkerLabel(int index) const
{
    return index >= 0 && index < markers_.count ? markers_.entries[index].LabelText() : std::string();
}

void CWaveDisplay::SelectMarker(int index)
{
    if (index >= -1 && index < markers_.count)
        selectedMarker_ = index;
    Touch();
}

// Returns the first marker in position order within the tolerance, not the closest one, or -1 if
// there is none.
int CWaveDisplay::MarkerNear(int x, int tolerance) const
{
    for (int i = 0; i < markers_.count && markers_.count <= kMaxMarkers; ++i) {
        const uint32_t at = markers_.entries[i].position;
        // A marker outside the view would be found at the panel's edge, where it is not drawn.
        if (at < viewStart_ || at > viewEnd_)
            continue;
        if (std::abs(PosToX(at) - x) <= tolerance)
            return i;
    }
    return -1;
}

void CWaveDisplay::ToggleMarkerNear(int x, int tolerance)
{
    const int near = MarkerNear(x, tolerance);
    if (near >= 0)
        SelectMarker(near == selectedMarker_ ? -1 : near);
}

// Ends each marker change except deleting all. The stable sort keeps markers at the same position
// in their former order, and the save must come after it so that the file holds the sorted table.
void CWaveDisplay::SortAndSaveMarkers()
{
    std::stable_sort(markers_.entries.begin(), markers_.entries.begin() + markers_.count,
        [](const PeakMarker& a, const PeakMarker& b) { return a.position < b.position; });
    Touch();
    SaveMarkers();
}

void CWaveDisplay::SaveMarkers()
{
    // Without a usable peak file of this wave the markers live in the panel only until a rebuild
    // writes them with the envelope: not writing them here is no failure.
    [[maybe_unused]] const bool written = WritePeakHeader(wavePath_, peakPath_, markers_);
}

// Selects the stretch between the markers around the position, with the ends of the data standing
// in for a missing neighbour. A marker exactly at the position counts as the one after it: with
// markers at 100, 500 and 900, position 600 selects 500 to 900 and position 500 selects 100 to
// 500.
bool CWaveDisplay::SelectBetweenMarkers(uint32_t position)
{
    if (markers_.count == 0)
        return false;
    uint32_t before = 0;
    uint32_t after = length_;
    for (int i = 0; i < markers_.count; ++i) {
        const uint32_t at = markers_.entries[i].position;
        if (at < position)
            before = std::max(before, at);
        else
            after = std::min(after, at);
    }
    selStart_ = std::min(length_, before);
    selEnd_ = std::min(length_, after);
    Touch();
    return true;
}

bool CWaveDisplay::ZoomToMarkers(uint32_t position)
{
    if (!SelectBetweenMarkers(position))
        return false;
    ZoomIn();
    return true;
}

int CWaveDisplay::RebuildPeakFile(uint32_t start, uint32_t end)
{
    // Switched-off peak files count as success, so callers need no case of their own.
    if (services_.app.dontUsePeakFile)
        return 0;
    // The qualifier is needed because the member of the same name hides the free function. The
    // panel's markers go along, which is how markers not yet in a file get saved.
    return faceton::RebuildPeakFile(wavePath_, peakPath_, markers_, start, end, &peakValue_);
}

int64_t CWaveDisplay::BytesPerSecond() const
{
    return int64_t {bytesPerSample_} * channels_ * sampleRate_;
}

// At 176400 bytes per second, position 229320 is 1 second and 52920 bytes; 52920 * 10000 / 176400
// = 3000, giving 00:00:01.3000. Hours wrap at 24, and a rate of zero gives all zeros.
std::string CWaveDisplay::FormatPosition(uint32_t position) const
{
    const int64_t perSecond = BytesPerSecond();
    // In whole numbers: the fraction must not lose its last digit to rounding (0.3 s is .3000).
    const int64_t seconds = perSecond > 0 ? position / perSecond : 0;
    const int64_t fraction = perSecond > 0 ? position % perSecond * 10000 / perSecond : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%04lld",
        static_cast<long long>(seconds / 3600 % 24), static_cast<long long>(seconds / 60 % 60),
        static_cast<long long>(seconds % 60), static_cast<long long>(fraction));
    return text;
}

std::string CWaveDisplay::CaretText() const
{
    if (caretPos_ < 0)
        return "--:--:--:--";
    return FormatPosition(ClampToU32(caretPos_, std::numeric_limits<uint32_t>::max()));
}

SelectionTimeTexts CWaveDisplay::SelectionTexts() const
{
    return {FormatPosition(selStart_), FormatPosition(selEnd_), FormatPosition(selEnd_ - selStart_)};
}

// Names only the selection edges that lie inside the view, so a selection covering the whole view
// gives an empty text.
std::string CWaveDisplay::SelectionBoundsText() const
{
    std::string text;
    if (selStart_ > viewStart_)
        text = "Start=" + FormatPosition(selStart_);
    if (selEnd_ < viewEnd_)
        text += "   Stop=" + FormatPosition(selEnd_);
    return text;
}

// At most one point per two bytes of view: a view of 100 bytes draws no more than 50 points,
// whatever the buffer holds.
int CWaveDisplay::TracePoints() const
{
    return static_cast<int>(std::min<int64_t>(pointCount_, (int64_t {viewEnd_} - viewStart_) / 2));
}

double CWaveDisplay::SelectionSeconds() const
{
    const int64_t perSecond = BytesPerSecond();
    return perSecond > 0 ? (static_cast<double>(selEnd_) - selStart_) / static_cast<double>(perSecond) : 0.0;
}

// Multiplies before dividing to keep fractions of a second: 250 ms at 176400 bytes per second are
// 44100 bytes. The result is cut to whole bytes, not to whole frames.
int64_t CWaveDisplay::BytesForMilliseconds(int64_t milliseconds) const
{
    return BytesPerSecond() * milliseconds / 1000;
}

} // namespace faceton
