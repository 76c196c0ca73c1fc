#pragma once
// Base of every modeless filter dialog: the preset combo with "&Speichern" and "&Löschen", the
// run buttons, "&Bypass" and (where the filter has it) "Keep Residue", and the pushes that carry
// the controls into a running filter. The controls stand for the filter's parameters P1 ... P11;
// their ranges, defaults and preset order come from the filter's parameter table.

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "core/filters/CAudioFilter.h"
#include "core/filters/CPresetList.h"
#include "core/filters/FilterParamTable.h"
#include "core/filters/FilterRun.h"

class CEditSliderPair;
class CPresetNamePrompter;
class FilterDialogHost;
class QAbstractSlider;
class QBoxLayout;
class QButtonGroup;
class QLineEdit;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QPushButton;
class QVBoxLayout;

namespace faceton {
class CKavixDoc;
}

class CFilterDlg : public QDialog, public faceton::FilterRequester {
    Q_OBJECT
public:
    ~CFilterDlg() override;

    int32_t TypeId() const { return typeId_; }
    // The parameters the controls showed when they were last read.
    const faceton::FilterParams& Params() const { return params_; }
    // The filter object of this dialog's run; none outside it.
    faceton::CAudioFilter* Filter() const { return filter_; }
    void SetFilter(faceton::CAudioFilter* filter) override;

    // Loads the preset selected in the combo into the controls and pushes them.
    virtual void ApplySelectedPreset();
    // Reads the controls and runs the filter (preview: through the sound card).
    virtual void Process(bool preview);
    std::string GetPresetName() const { return presets_->CurrentName(); }
    // Hands the parameters to the running filter (when this dialog runs it) and to the run state.
    virtual void PushParams(const faceton::FilterParams& params);
    void PushBypass(int32_t bypass);
    void PushKeepResidue(int32_t keepResidue);

    // The controls that every filter dialog has, for the window and its tests.
    QComboBox* PresetCombo() const { return presetCombo_; }
    QPushButton* ProcessButton() const { return processButton_; }
    QPushButton* PreviewButton() const { return previewButton_; }
    QPushButton* SaveButton() const { return saveButton_; }
    QPushButton* DeleteButton() const { return deleteButton_; }
    QCheckBox* BypassCheck() const { return bypass_; }
    QCheckBox* KeepResidueCheck() const { return keepResidue_; }
    // The edit-and-slider pair of parameter index (0 = P1), or nullptr.
    CEditSliderPair* PairOf(int paramIndex) const;
    bool IsPreviewing() const { return preview_; }

    // Where a dialog of typeId stood when it was last closed, if one was.
    static std::optional<QPoint> LastPosition(int32_t typeId);

    // Saves the preset under the name the user gives (the "&Speichern" button); 0 saved.
    virtual int SavePreset();
    // Deletes the preset named in the combo after asking (the "&Löschen" button).
    void DeletePreset();

protected:
    CFilterDlg(FilterDialogHost& host, int32_t typeId, QWidget* parent);

    // Builds the shared controls around the dialog's own area; call once at the end of the
    // constructor, after the dialog's controls exist. Then loads "Default".
    void FinishSetup(bool withKeepResidue);
    // Where the dialog puts its own controls.
    QWidget* ControlArea() const { return controlArea_; }

    // An edit-and-slider pair for parameter index with the table's range, in a column of grid:
    // label above, vertical bitmap slider, edit field below.
    CEditSliderPair* AddPair(
        QGridLayout* grid, int column, const QString& label, int paramIndex, bool logarithmic, int divisor);
    // Binds an existing slider (a trackbar or a scroll bar) and edit field to parameter index.
    CEditSliderPair* BindPair(
        QAbstractSlider* slider, QLineEdit* edit, int paramIndex, bool logarithmic, int divisor);
    // Radio buttons in a group box; button i sets parameter index to values[i] (or i when values is
    // empty). Clicking one pushes the parameters.
    QButtonGroup* AddRadioGroup(QBoxLayout* layout, const QString& title, const QStringList& texts,
        int paramIndex, std::vector<int32_t> values = {});
    // A check box for a 0/1 parameter; toggling it pushes the parameters.
    QCheckBox* AddCheck(QBoxLayout* layout, const QString& text, int paramIndex);
    // Re-attaches the pair of paramIndex with another range or mapping (the shared IIR dialog).
    void ReattachPair(
        CEditSliderPair* pair, int paramIndex, int minValue, int maxValue, bool logarithmic, int divisor);

    // Controls -> params_; false when a control holds a value it refuses (nothing happens then).
    virtual bool ReadControls();
    // params_ -> controls.
    virtual void ShowParams();
    // The values a preset load starts from (the table's defaults unless a dialog says otherwise).
    virtual faceton::FilterParams PresetStart() const;
    // The values in preset order, as saved.
    virtual faceton::FilterParams PresetValues() const;
    // After opening, once "Default" has been loaded into the controls.
    virtual void AfterOpen() { }
    // After a run or preview has returned.
    virtual void AfterRun(int result, bool preview);
    // Channel mode of the run (-1: from the source).
    virtual int32_t ChannelMode() const { return -1; }
    // Whether the dialog may close now; a run in progress is cancelled instead.
    virtual bool MayClose();
    // The keep-residue flag to push before a run.
    virtual int32_t KeepResidueFlag() const;

    // Reads the controls and pushes them: the handler of every live control.
    void ControlsChanged();
    // Switches the dialog to another filter type (the shared IIR dialog); reloads the presets.
    void SetTypeId(int32_t typeId);
    void RenameProcessButton(const QString& text);

    faceton::RunContext& Context() const;
    faceton::CKavixDoc* Document() const;
    faceton::FilterParamTable Table() const;
    const faceton::FilterParamRow* Row(int paramIndex) const;
    faceton::CPresetList& Presets() { return *presets_; }
    // Loads the preset selected in the combo into params_ starting from start; 0 loaded.
    int LoadSelectedInto(const faceton::FilterParams& start);
    bool RunInProgress() const;
    void ShowComboFromList();
    void TakeComboIntoList();

    FilterDialogHost& host_;
    faceton::FilterParams params_ {};

    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct PairSlot {
        CEditSliderPair* pair;
        QAbstractSlider* slider;
        QLineEdit* edit;
        int paramIndex;
    };
    struct RadioSlot {
        QButtonGroup* group;
        int paramIndex;
        std::vector<int32_t> values;
    };
    struct CheckSlot {
        QCheckBox* check;
        int paramIndex;
    };

    int32_t typeId_;
    faceton::CAudioFilter* filter_ = nullptr;
    bool preview_ = false;
    std::unique_ptr<CPresetNamePrompter> namePrompter_;
    std::unique_ptr<faceton::CPresetList> presets_;
    std::vector<PairSlot> pairs_;
    std::vector<RadioSlot> radios_;
    std::vector<CheckSlot> checks_;
    QWidget* controlArea_;
    QComboBox* presetCombo_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* processButton_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QCheckBox* bypass_ = nullptr;
    QCheckBox* keepResidue_ = nullptr;
};
