#pragma once
// One wave file as the waveform view shows it: the visible range and its zoom history, vertical
// zoom and offset, the selection, cursor and caret, the marker list (kept in the file's peak
// file) and the display buffer of envelope points the view draws from. Drawing and the controls
// belong to the front end: it gives the panel its rectangle, feeds it scroll and slider input and
// reads back what to draw. Positions are byte offsets into the file's "data" chunk.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/wave/PeakFile.h"

namespace faceton {

struct Services;
class CWaveFile;

// The panel's rectangle in view coordinates.
struct PanelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Horizontal scroll bar notifications.
enum class ScrollCode {
    LineLeft,
    LineRight,
    PageLeft,
    PageRight,
    ThumbPosition,
    ThumbTrack,
    Left,
    Right,
    EndScroll
};
// Vertical slider notifications.
enum class SliderCode {
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    ThumbPosition,
    ThumbTrack,
    Top,
    Bottom,
    EndTrack
};

struct SelectionTimeTexts {
    std::string start;
    std::string stop;
    std::string span;
};

class CWaveDisplay : public MarkerSink {
public:
    // Sample frames one peak-file entry summarises.
    static constexpr int kDecimation = kPeakDecimation;
    // Display buffer values per channel.
    static constexpr int kPointsPerChannel = 2048;
    // Saved views of the zoom history; the last slot is overwritten by deeper zooms, never restored.
    static constexpr int kZoomSlots = 5;
    // Vertical zoom: the zoom slider's range ends here, its line steps at kZoomStepLimit.
    static constexpr int kMaxVZoom = 75;
    static constexpr int kZoomStepLimit = 10;
    // The vertical offset's line steps stop at plus or minus this.
    static constexpr int kOffsetSliderLimit = 32000;
    // Range of the horizontal scroll bar.
    static constexpr int kScrollRange = 10000;

    explicit CWaveDisplay(Services& services);

    // Where the panel lies in the view; the band starts as this rectangle.
    void SetRect(const PanelRect& rect);
    const PanelRect& Rect() const { return rect_; }
    bool Contains(int x, int y) const;

    // Counts every change of what the panel draws (not the caret), so a front end can keep a
    // drawn image until the panel changes.
    uint64_t Revision() const { return revision_; }
    // Fill colours (red in the lowest byte) of the background and the selection while active.
    void SetColours(uint32_t background, uint32_t selection);
    uint32_t BackgroundColour() const { return backgroundColour_; }
    uint32_t SelectionColour() const { return selectionColour_; }

    // Shows a wave file: 0, or the wave error code of its header (reported to the user).
    [[nodiscard]] int Open(const std::string& path, bool showWave);
    // Empties the panel.
    void Close();
    // Makes [start, end] the visible range (end 0: up to the length) and reloads the display
    // buffer. Does nothing while the panel is empty.
    void Reload(uint32_t start, uint32_t end);

    uint32_t GetSelStart() const { return selStart_; }
    uint32_t GetSelEnd() const { return selEnd_; }
    uint32_t GetViewStart() const { return viewStart_; }
    uint32_t GetViewEnd() const { return viewEnd_; }
    uint32_t GetLength() const { return length_; }
    // Each kept at most at the length; no ordering between the two.
    void SetSelStart(uint32_t position);
    void SetSelEnd(uint32_t position);

    const std::string& WavePath() const { return wavePath_; }
    const std::string& PeakPath() const { return peakPath_; }
    bool IsEmpty() const { return wavePath_.empty(); }
    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    int BlockAlign() const { return blockAlign_; }
    int BitsPerSample() const { return bitsPerSample_; }
    // "Stereo, 44.1kHz"; "Error reading file" after a failed reload.
    const std::string& FormatLabel() const { return formatLabel_; }

    // Pixel of the panel for a position and back, for the panel's current edges.
    uint32_t XToPos(int x) const;
    int PosToX(uint32_t position) const;

    // Zooms to the selection, or to the band after a zoom drag.
    void ZoomIn();
    // reset false: back to the previous saved view when there is one. Otherwise clears the
    // history and widens the view factor times around its centre, or shows the whole file for -1.
    void ZoomOut(bool reset, int factor);
    void ScrollTo(ScrollCode code, int position);
    void OffsetSliderInput(SliderCode code, int position);
    void ZoomSliderInput(SliderCode code, int position);
    int VZoom() const { return vzoom_; }
    int VOffset() const { return voffset_; }
    int ZoomDepth() const { return zoomDepth_; }
    // The scroll bar's page size and thumb, in 0..kScrollRange.
    int ScrollPage() const;
    int ScrollThumb() const;

    // Caret at a position, or none for -1.
    void PlaceCaret(int64_t position);
    int64_t CaretPos() const { return caretPos_; }
    int CaretX() const { return caretX_; }
    // The front end has painted the panel, which removes the caret.
    void CaretDropped() { caretPos_ = -1; }
    // A plain click: the cursor position and the caret.
    void ClickAt(int x);
    uint32_t CursorPos() const { return cursorPos_; }

    // The end of a drag of the selection's start or end edge to position: an edge dragged past
    // the other one swaps them.
    void FinishEdgeDrag(bool startEdge, uint32_t position);
    // The selection becomes the visible range.
    void SelectVisible();

    // A finished rubber band (left < right): selects what lies under it; always true.
    bool BandSelect(const PanelRect& band);
    // A finished zoom band: zooms into it, vertically too; always true.
    bool BandZoom(const PanelRect& band);

    // Markers, sorted by position; every change is written to the peak file when it exists.
    void AddMarker(uint32_t position) override;
    // -1 deletes all; false for an index that does not exist.
    bool DeleteMarker(int index);
    void MoveMarker(int index, uint32_t position);
    // 0 for an index that does not exist.
    uint32_t MarkerPosition(int index) const;
    std::string MarkerLabel(int index) const;
    int MarkerCount() const { return markers_.count; }
    // Accepted for -1 .. count-1.
    void SelectMarker(int index);
    // The first marker in index order within tolerance pixels of x (both ends included) among
    // those in the visible range; -1 for none.
    int MarkerNear(int x, int tolerance) const;
    // A click at x: the marker near it becomes the selected one, or unselected when it was.
    void ToggleMarkerNear(int x, int tolerance);
    int SelectedMarker() const { return selectedMarker_; }
    // Selects from the marker before position to the marker at or after it; false without markers.
    bool SelectBetweenMarkers(uint32_t position);
    bool ZoomToMarkers(uint32_t position);

    // Rewrites the peak file for the data bytes [start, end) ((0, 0): all). 0 also when peak
    // files are switched off; -1 when the peak file is not available, else the wave error code.
    [[nodiscard]] int RebuildPeakFile(uint32_t start, uint32_t end);
    // Whether the last Open made the peak file anew (it was missing or older than the wave file).
    bool PeakFileMadeOnOpen() const { return peakFileMadeOnOpen_; }
    // Largest sample magnitude (24-bit scale) met by the last rebuild.
    int32_t PeakValue() const { return peakValue_; }

    std::string FormatPosition(uint32_t position) const;
    // "--:--:--:--" without a caret.
    std::string CaretText() const;
    SelectionTimeTexts SelectionTexts() const;
    // The text under the trace: "Start=" and "   Stop=" for the selection's edges inside the
    // visible range, empty when the selection covers it.
    std::string SelectionBoundsText() const;
    double SelectionSeconds() const;
    int64_t BytesForMilliseconds(int64_t milliseconds) const;

    // What the front end draws: pointCount values, stereo alternating left and right.
    const std::vector<int16_t>& DisplayBuffer() const { return buffer_; }
    int PointCount() const { return pointCount_; }
    bool BarMode() const { return barMode_; }
    bool ShowWave() const { return showWave_; }
    // Display values drawn across the panel's width: stereo pairs count twice.
    int TracePoints() const;

private:
    struct SavedView {
        uint32_t start = 0;
        uint32_t end = 0;
        int vzoom = 1;
        int voffset = 0;
    };

    int Capacity() const { return channels_ * kPointsPerChannel; }
    int64_t BytesPerSecond() const;
    void TakeFormat(uint32_t dataBytes, int channels, int sampleRate, int blockAlign, int bitsPerSample);
    void ReadMarkerTable();
    // Takes a marker table read from the peak file, in order and within the data.
    void TakeMarkers(const PeakMarkerTable& table);
    // A position kept within the data (the end of the data at most).
    uint32_t ClampedPosition(uint32_t position) const;
    bool PeakFileIsStale() const;
    void LoadDisplayBuffer();
    void ReadFromWave(CWaveFile& wave, uint64_t samples);
    void ReadFromPeakFile();
    uint32_t PosUnderX(int x) const;
    void SortAndSaveMarkers();
    void Touch() { ++revision_; }
    // Writes the marker table into the peak file's header, when there is one of this wave.
    void SaveMarkers();

    Services& services_;
    PanelRect rect_;
    std::string wavePath_;
    std::string peakPath_;
    uint32_t length_ = 1;
    int sampleRate_ = 1;
    int channels_ = 1;
    int blockAlign_ = 1;
    int bitsPerSample_ = 16;
    int bytesPerSample_ = 2;
    uint32_t viewStart_ = 0;
    uint32_t viewEnd_ = 1;
    uint32_t selStart_ = 0;
    uint32_t selEnd_ = 1;
    uint32_t cursorPos_ = 0;
    int64_t caretPos_ = -1;
    int caretX_ = 0;
    int selectedMarker_ = -1;
    PeakMarkerTable markers_;
    int vzoom_ = 1;
    int voffset_ = 0;
    std::array<SavedView, kZoomSlots> history_ {};
    int zoomDepth_ = 0;
    std::vector<int16_t> buffer_;
    int pointCount_ = 0;
    bool barMode_ = false;
    bool showWave_ = true;
    int32_t peakValue_ = 0;
    bool peakFileMadeOnOpen_ = false;
    PanelRect band_;
    bool bandZoom_ = false;
    std::string formatLabel_;
    uint32_t backgroundColour_ = 0xFFFFFF;
    uint32_t selectionColour_ = 0x00FFFF;
    uint64_t revision_ = 0;
};

} // namespace faceton
