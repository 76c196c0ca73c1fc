#pragma once
// Base of every filter object: eleven integer parameters, bypass and keep-residue flags, and the
// block interface the run drives (Prepare, ProcessBlock for every block, Finish).

#include <array>
#include <cstdint>
#include <string>

#include "core/filters/FilterParamTable.h"

namespace faceton {

class CWaveFile;
class CPrivateProfile;
struct RunState;

using RealParams = std::array<double, 11>;

// Receives the marker positions (data byte offsets) a filter finds, e.g. silence marking.
class MarkerSink {
public:
    virtual ~MarkerSink() = default;
    virtual void AddMarker(uint32_t position) = 0;
};

// Figures a filter reports while it runs; read by the status display.
struct RunStatus {
    int64_t clicks = 0;
};

// What a filter may reach outside itself; every pointer may be none.
struct FilterEnvironment {
    CPrivateProfile* presets = nullptr;
    MarkerSink* markers = nullptr;
    RunStatus* status = nullptr;
    const RunState* run = nullptr; // the run that made the filter (range, sync, channel mode)
};

class CAudioFilter {
public:
    explicit CAudioFilter(const FilterEnvironment& env = {});
    virtual ~CAudioFilter() = default;
    CAudioFilter(const CAudioFilter&) = delete;
    CAudioFilter& operator=(const CAudioFilter&) = delete;

    // Values read after the end of each block (delivered again at the start of the next).
    virtual int32_t GetLookAhead();
    // Values read before the start of each block (the previous block's tail).
    virtual int32_t GetLookBack();
    virtual void SetRealParams(const RealParams& values);
    virtual void GetRealParams(RealParams& values);
    // 0 found, 1 not found (empty name, missing or short value).
    [[nodiscard]] virtual int ReadPreset(const std::string& name, FilterParams& values);
    // 1 written, 0 not written.
    [[nodiscard]] virtual int SavePreset(const std::string& name);
    // 0 loaded, 1 not loaded.
    [[nodiscard]] virtual int LoadPreset(const std::string& name);
    // Called once before the first block: clears the state, sets up for the source format.
    // 1 ready; 0 not (the run shows PrepareFailureText and stops before writing anything).
    [[nodiscard]] virtual int Prepare(CWaveFile& source, CWaveFile& destination) = 0;
    // Called once after the last block: writes what is still held back.
    [[nodiscard]] virtual int Finish(CWaveFile& source, CWaveFile& destination) = 0;
    // Filters source.BlockBegin() .. source.BlockEnd() into destination.PutSample.
    // Returns 0 when PutSample refused a value (the run stops), else non-zero.
    [[nodiscard]] virtual int ProcessBlock(CWaveFile& source, CWaveFile& destination) = 0;
    // Stores the parameters; derived values are recomputed at the start of the next block.
    virtual int SetParams(const FilterParams& values);

    FilterParams GetParams() const { return params_; }
    void SetBypass(int32_t bypass) { bypass_ = bypass; }
    void SetKeepResidue(int32_t keepResidue) { keepResidue_ = keepResidue; }
    const std::string& GetDisplayName() const { return displayName_; }
    const std::string& GetSectionBase() const { return sectionBase_; }
    // The presets-file section: the section base followed by "Set".
    std::string PresetSection() const { return sectionBase_ + "Set"; }
    int32_t TypeId() const { return typeId_; }
    // Why the last Prepare returned 0: the text the filter names, else none, which stands for
    // memory that could not be had (every Prepare allocates or nothing fails).
    const char* PrepareFailureText() const { return prepareFailure_; }

protected:
    // The type id kept by objects the factory makes under another id (speed change, silence
    // marking, the noise-sample capture). Nothing branches on an object's own id.
    static constexpr int32_t kUnlistedTypeId = 0;

    // A filter's identity: its type id, the base of its presets section and its display name.
    CAudioFilter(
        const FilterEnvironment& env, int32_t typeId, const char* sectionBase, const char* displayName);

    // Writes the values in the filter-object form "%d,...,%d" under name.
    [[nodiscard]] int WritePresetValues(const std::string& name, const FilterParams& values);
    // Takes a preset's values by the rows' preset order, each limited to its row's range.
    void TakePresetValues(FilterParamTable table, const FilterParams& stored);

    int32_t typeId_ = kUnlistedTypeId;
    FilterParams params_ {};
    int32_t paramsChanged_ = 0;
    int32_t bypass_ = 0;
    int32_t keepResidue_ = 0;
    std::string sectionBase_ = "None";
    std::string displayName_ = "None";
    FilterEnvironment env_;
    const char* prepareFailure_ = nullptr; // set by a Prepare that fails for a reason of its own
};

// Parses a preset value: eleven comma-separated integers, missing ones 0. A value of 10
// characters or fewer is no preset (returns false).
[[nodiscard]] bool ParsePresetValue(const std::string& text, FilterParams& values);
// Reads and parses the value of name in section; false when it is missing or no preset.
[[nodiscard]] bool ReadPresetValue(const CPrivateProfile& presets, const std::string& section,
    const std::string& name, FilterParams& values);

// The three writers of preset values; all read back alike.
enum class PresetForm {
    Dialog, // "%d,...,%d\n": saved from a dialog, leaves an empty line after the entry
    AutoDefault, // "%d,...,%d, %d": "Default" saved when a dialog closes
    FilterObject, // "%d,...,%d": SavePreset of a filter object
};
std::string FormatPresetValue(const FilterParams& values, PresetForm form);

// A value that did not come through a control (a presets file) held to its row's range.
int32_t LimitToRow(const FilterParamRow& row, int32_t value);
// The preset's values (in preset order) put into params by the table's rows, each limited to its
// row's range: a damaged or hand-edited presets file must not carry a filter beyond what its
// controls allow. Rows without a preset position keep their value.
void TakePresetValues(FilterParamTable table, const FilterParams& stored, FilterParams& params);

} // namespace faceton
