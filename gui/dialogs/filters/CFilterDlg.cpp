/*
 * Gives the filter dialogs their common frame: buttons, presets, controls bound to parameters and
 * the start of a run. params_ is the centre: ReadControls fills it from the widgets, ShowParams
 * shows it, and PushParams passes it to the run state and the current filter. A derived
 * constructor adds its controls and then calls FinishSetup, which loads the default preset.
 * Process starts the run and may outlast the dialog, while MayClose refuses to close during one.
 */
#include "gui/dialogs/filters/CFilterDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

#include "core/doc/CKavixDoc.h"
#include "core/filters/CreateFilter.h"
#include "core/platform/Services.h"
#include "gui/dialogs/filters/CPresetNameDlg.h"
#include "gui/dialogs/filters/CRunStatusDlg.h"
#include "gui/dialogs/filters/FilterDialogs.h"
#include "gui/view/CBitmapSlider.h"
#include "gui/view/CEditSliderPair.h"

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Where each kind of dialog stood when it was closed, so that it opens there again.
QHash<int32_t, QPoint>& LastPositions()
{
    // The positions last as long as the program runs; nothing here stores them beyond that.
    static QHash<int32_t, QPoint> positions;
    return positions;
}

} // namespace

CFilterDlg::CFilterDlg(FilterDialogHost& host, int32_t typeId, QWidget* parent)
    : QDialog(parent)
    , host_(host)
    , typeId_(typeId)
{
    // An accepted close deletes the dialog, which is why code that waits for a run guards itself
    // with a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    CEditSliderPair::SetThrottleClock(&Context().services.clock);
    faceton::Services& services = Context().services;
    // The preset list is built with a reference to the prompter, so the prompter has to come
    // first.
    namePrompter_ = std::make_unique<CPresetNamePrompter>(services.prompter, this);
    presets_ = std::make_unique<faceton::CPresetList>(services.presets, *namePrompter_);
    controlArea_ = new QWidget(this);
    // Needed before a derived constructor adds controls: BindPair takes each slider's starting
    // value from params_.
    faceton::ApplyDefaults(params_, Table());
}

CFilterDlg::~CFilterDlg()
{
    // The run never outlives a dialog (closing is refused while it goes on), but a dialog torn
    // down with the program must not leave its filter reachable.
    filter_ = nullptr;
}

faceton::RunContext& CFilterDlg::Context() const
{
    // Looked up on each call, so the context follows the active document and does not stay with
    // the one that was active when the dialog opened.
    return host_.RunContextFor(host_.ActiveDocument());
}

faceton::CKavixDoc* CFilterDlg::Document() const
{
    return host_.ActiveDocument();
}

faceton::FilterParamTable CFilterDlg::Table() const
{
    const faceton::FilterType* type = faceton::FindFilterType(typeId_);
    // An unknown type or one without parameters gives an empty table; Row then finds nothing and
    // PresetValues returns zeros.
    return type && type->params ? type->params() : faceton::FilterParamTable {};
}

const faceton::FilterParamRow* CFilterDlg::Row(int paramIndex) const
{
    for (const faceton::FilterParamRow& row : Table())
        if (row.index == paramIndex)
            return &row;
    return nullptr;
}

// Derived constructors call this last, once their controls exist. Called from there, the virtual
// ShowParams and AfterOpen reach the derived versions, which use those controls.
void CFilterDlg::FinishSetup(bool withKeepResidue)
{
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(controlArea_, 1);

    auto* buttons = new QVBoxLayout;
    processButton_ = new QPushButton("&Filtern", this);
    processButton_->setObjectName("process");
    previewButton_ = new QPushButton("&Vorschau", this);
    previewButton_->setObjectName("preview");
    closeButton_ = new QPushButton("S&chließen", this);
    closeButton_->setObjectName("close");
    bypass_ = new QCheckBox("&Bypass", this);
    bypass_->setObjectName("bypass");
    buttons->addWidget(processButton_);
    buttons->addWidget(previewButton_);
    buttons->addWidget(closeButton_);
    buttons->addSpacing(8);
    if (withKeepResidue) {
        keepResidue_ = new QCheckBox("Keep Residue", this);
        keepResidue_->setObjectName("keepResidue");
        buttons->addWidget(keepResidue_);
        connect(keepResidue_, &QCheckBox::toggled, this, [this](bool on) {
            PushKeepResidue(on ? 1 : 0);
            ControlsChanged();
        });
    }
    buttons->addWidget(bypass_);
    buttons->addStretch();
    top->addLayout(buttons);
    outer->addLayout(top);

    auto* presetBox = new QGroupBox("Presets", this);
    auto* presetRow = new QHBoxLayout(presetBox);
    presetCombo_ = new QComboBox(this);
    presetCombo_->setObjectName("presets");
    presetCombo_->setEditable(true);
    // Keeps Enter from adding the typed text as an entry; the entries come from the preset list
    // alone.
    presetCombo_->setInsertPolicy(QComboBox::NoInsert);
    presetCombo_->setMinimumContentsLength(16);
    presetCombo_->lineEdit()->setMaxLength(faceton::kPresetNameMax);
    saveButton_ = new QPushButton("&Speichern", this);
    saveButton_->setObjectName("save");
    deleteButton_ = new QPushButton("&Löschen", this);
    deleteButton_->setObjectName("delete");
    presetRow->addWidget(presetCombo_, 1);
    presetRow->addWidget(saveButton_);
    presetRow->addWidget(deleteButton_);
    outer->addWidget(presetBox);

    // Enter in an edit field only takes the value; a dialog names its default button itself.
    for (QPushButton* button : {processButton_, previewButton_, closeButton_, saveButton_, deleteButton_})
        button->setAutoDefault(false);
    connect(processButton_, &QPushButton::clicked, this, [this] { Process(false); });
    connect(previewButton_, &QPushButton::clicked, this, [this] { Process(true); });
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
    connect(bypass_, &QCheckBox::toggled, this, [this](bool on) { PushBypass(on ? 1 : 0); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { SavePreset(); });
    connect(deleteButton_, &QPushButton::clicked, this, &CFilterDlg::DeletePreset);
    connect(presetCombo_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // The choice goes into the preset list first, because ApplySelectedPreset loads what is
        // selected there and not in the widget.
        Presets().Combo().Select(index);
        ApplySelectedPreset();
    });

    presets_->SetSection(faceton::FindFilterType(typeId_)->sectionBase);
    presets_->FillList();
    presets_->Combo().Select(presets_->Combo().Add(faceton::kDefaultPreset));
    // params_ still holds the table defaults at this point, so they are the base on which the
    // preset is loaded.
    LoadSelectedInto(params_);
    ShowComboFromList();
    ShowParams();
    AfterOpen();
}

CEditSliderPair* CFilterDlg::AddPair(
    QGridLayout* grid, int column, const QString& label, int paramIndex, bool logarithmic, int divisor)
{
    auto* caption = new QLabel(label, controlArea_);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    auto* slider = new CBitmapSlider(Qt::Vertical, controlArea_);
    slider->setMinimumHeight(150);
    auto* edit = new QLineEdit(controlArea_);
    edit->setMaximumWidth(70);
    edit->setAlignment(Qt::AlignRight);
    grid->addWidget(caption, 0, column, Qt::AlignHCenter);
    grid->addWidget(slider, 1, column, Qt::AlignHCenter);
    grid->addWidget(edit, 2, column, Qt::AlignHCenter);
    // The divisor turns the stored integer into the shown number: with 10, a stored 25 reads 2.5.
    return BindPair(slider, edit, paramIndex, logarithmic, divisor);
}

CEditSliderPair* CFilterDlg::BindPair(
    QAbstractSlider* slider, QLineEdit* edit, int paramIndex, bool logarithmic, int divisor)
{
    auto* pair = new CEditSliderPair(this);
    const faceton::FilterParamRow* row = Row(paramIndex);
    // A parameter without a table row gets the range 0 to 100.
    const int minValue = row ? row->minValue : 0;
    const int maxValue = row ? row->maxValue : 100;
    if (auto* trackbar = qobject_cast<QSlider*>(slider))
        pair->AttachTrackbar(
            this, trackbar, edit, minValue, maxValue, params_[paramIndex], logarithmic, divisor);
    else if (auto* bar = qobject_cast<QScrollBar*>(slider))
        pair->AttachScrollBar(this, bar, edit, minValue, maxValue, params_[paramIndex], logarithmic, divisor);
    // Object names count from 1: parameter 0 gets "slider1" and "edit1".
    slider->setObjectName(QString("slider%1").arg(paramIndex + 1));
    edit->setObjectName(QString("edit%1").arg(paramIndex + 1));
    connect(pair, &CEditSliderPair::valueEdited, this, &CFilterDlg::ControlsChanged);
    // Being in this list is what makes ReadControls and ShowParams cover the pair.
    pairs_.push_back({pair, slider, edit, paramIndex});
    return pair;
}

QButtonGroup* CFilterDlg::AddRadioGroup(QBoxLayout* layout, const QString& title, const QStringList& texts,
    int paramIndex, std::vector<int32_t> values)
{
    auto* box = new QGroupBox(title, controlArea_);
    auto* column = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i], box);
        column->addWidget(radio);
        group->addButton(radio, i);
    }
    // Without explicit values a button stores its own index. With values {4, 8} the second button
    // stores 8.
    if (values.empty())
        for (int i = 0; i < texts.size(); ++i)
            values.push_back(i);
    layout->addWidget(box);
    connect(group, &QButtonGroup::idClicked, this, &CFilterDlg::ControlsChanged);
    radios_.push_back({group, paramIndex, std::move(values)});
    return group;
}

QCheckBox* CFilterDlg::AddCheck(QBoxLayout* layout, const QString& text, int paramIndex)
{
    auto* check = new QCheckBox(text, controlArea_);
    check->setObjectName(QString("check%1").arg(paramIndex + 1));
    layout->addWidget(check);
    // clicked, unlike toggled, is not emitted by setChecked, so showing a preset does not push
    // parameters from here.
    connect(check, &QCheckBox::clicked, this, &CFilterDlg::ControlsChanged);
    checks_.push_back({check, paramIndex});
    return check;
}

void CFilterDlg::ReattachPair(
    CEditSliderPair* pair, int paramIndex, int minValue, int maxValue, bool logarithmic, int divisor)
{
    for (PairSlot& slot : pairs_) {
        if (slot.pair != pair)
            continue;
        // From here on the same slider reads and writes another parameter, and PairOf finds it
        // under the new index. Its starting value comes from params_, which must be up to date
        // before the call.
        slot.paramIndex = paramIndex;
        if (auto* trackbar = qobject_cast<QSlider*>(slot.slider))
            pair->AttachTrackbar(
                this, trackbar, slot.edit, minValue, maxValue, params_[paramIndex], logarithmic, divisor);
    }
}

CEditSliderPair* CFilterDlg::PairOf(int paramIndex) const
{
    for (const PairSlot& slot : pairs_)
        if (slot.paramIndex == paramIndex)
            return slot.pair;
    return nullptr;
}

// An override returns false to refuse the input; callers then neither push, save nor run. This
// version accepts whatever the controls hold.
bool CFilterDlg::ReadControls()
{
    for (const PairSlot& slot : pairs_)
        params_[slot.paramIndex] = slot.pair->Value();
    for (const RadioSlot& slot : radios_) {
        const int id = slot.group->checkedId();
        // No checked button (-1), or one without a value, leaves the parameter as it was.
        if (id >= 0 && id < static_cast<int>(slot.values.size()))
            params_[slot.paramIndex] = slot.values[id];
    }
    for (const CheckSlot& slot : checks_)
        params_[slot.paramIndex] = slot.check->isChecked() ? 1 : 0;
    return true;
}

void CFilterDlg::ShowParams()
{
    for (const PairSlot& slot : pairs_)
        slot.pair->SetValue(params_[slot.paramIndex]);
    for (const RadioSlot& slot : radios_) {
        // Turns the stored value back into a button index: with values {4, 8}, 8 checks button 1,
        // and 5 checks button 0.
        const auto found = std::find(slot.values.begin(), slot.values.end(), params_[slot.paramIndex]);
        // A value no button stands for selects the first one, as the filter reads it.
        const int id = found != slot.values.end() ? static_cast<int>(found - slot.values.begin()) : 0;
        if (QAbstractButton* button = slot.group->button(id))
            button->setChecked(true);
    }
    for (const CheckSlot& slot : checks_)
        slot.check->setChecked(params_[slot.paramIndex] != 0);
}

// Supplies the set a preset is loaded over. An override can put single values back after the
// defaults, so that they survive a change of preset.
faceton::FilterParams CFilterDlg::PresetStart() const
{
    faceton::FilterParams start = params_;
    faceton::ApplyDefaults(start, Table());
    return start;
}

faceton::FilterParams CFilterDlg::PresetValues() const
{
    faceton::FilterParams values {};
    // Presets have their own order: a row with index 3 and presetOrder 0 puts params_[3] into
    // values[0]. Rows with a negative presetOrder are not saved.
    for (const faceton::FilterParamRow& row : Table())
        if (row.presetOrder >= 0 && row.presetOrder < static_cast<int>(values.size()))
            values[row.presetOrder] = params_[row.index];
    return values;
}

int CFilterDlg::LoadSelectedInto(const faceton::FilterParams& start)
{
    params_ = start;
    // Each target points straight into params_, so the loader writes there, and what it does not
    // write keeps its value from start. The count is the highest order plus one: orders 0, 1 and 3
    // give 4, with a null pointer at 2.
    std::array<int32_t*, 11> targets {};
    size_t count = 0;
    for (const faceton::FilterParamRow& row : Table())
        if (row.presetOrder >= 0 && row.presetOrder < static_cast<int>(targets.size())) {
            targets[row.presetOrder] = &params_[row.index];
            count = std::max(count, static_cast<size_t>(row.presetOrder) + 1);
        }
    return presets_->LoadSelected(faceton::PresetTargets(targets.data(), count));
}

void CFilterDlg::ShowComboFromList()
{
    // Clearing and refilling the box changes its index and text, which should not be reported as
    // changes.
    const QSignalBlocker block(presetCombo_);
    const faceton::PresetCombo& combo = presets_->Combo();
    presetCombo_->clear();
    for (const std::string& entry : combo.entries)
        presetCombo_->addItem(Text(entry));
    presetCombo_->setCurrentIndex(combo.selected);
    // Set after the index, because choosing an index replaces the text of an editable box.
    presetCombo_->setEditText(Text(combo.text));
}

void CFilterDlg::TakeComboIntoList()
{
    faceton::PresetCombo& combo = presets_->Combo();
    combo.text = presetCombo_->currentText().toStdString();
    const int index = combo.Find(combo.text);
    // A typed name that matches no entry keeps the earlier selection, and only the text is new.
    combo.selected = index >= 0 ? index : combo.selected;
}

void CFilterDlg::ApplySelectedPreset()
{
    // The values must be loaded before they are shown and pushed; the push lets a running filter
    // follow the preset at once.
    LoadSelectedInto(PresetStart());
    ShowComboFromList();
    ShowParams();
    PushParams(params_);
}

int CFilterDlg::SavePreset()
{
    if (!ReadControls())
        return 1;
    // The name may have been typed and never chosen, so it is taken from the box before saving.
    TakeComboIntoList();
    const int result = presets_->SaveFromDialog(PresetValues());
    ShowComboFromList();
    // If saving did not succeed and there is no name, the cursor goes to the name field.
    if (result != 0 && presets_->CurrentName().empty())
        presetCombo_->setFocus();
    return result;
}

void CFilterDlg::DeletePreset()
{
    TakeComboIntoList();
    // A nonzero result leaves the parameters alone and only shows the list again. After a
    // deletion, the entry now selected is loaded.
    if (presets_->DeleteSelected() != 0) {
        ShowComboFromList();
        return;
    }
    ApplySelectedPreset();
}

void CFilterDlg::SetFilter(faceton::CAudioFilter* filter)
{
    // The pointer is only borrowed: the dialog does not delete the filter, and null means there is
    // none to push to.
    filter_ = filter;
}

void CFilterDlg::PushParams(const faceton::FilterParams& params)
{
    // The run state is updated even without a filter, and the filter is told only if there is one.
    Context().state.liveParams = params;
    if (filter_)
        filter_->SetParams(params);
}

void CFilterDlg::PushBypass(int32_t bypass)
{
    Context().state.bypass = bypass;
    if (filter_)
        filter_->SetBypass(bypass);
}

void CFilterDlg::PushKeepResidue(int32_t keepResidue)
{
    Context().state.keepResidue = keepResidue;
    if (filter_)
        filter_->SetKeepResidue(keepResidue);
}

void CFilterDlg::ControlsChanged()
{
    if (ReadControls())
        PushParams(params_);
}

int32_t CFilterDlg::KeepResidueFlag() const
{
    // The box exists only if FinishSetup was asked for it.
    return keepResidue_ && keepResidue_->isChecked() ? 1 : 0;
}

bool CFilterDlg::RunInProgress() const
{
    return Context().state.busy;
}

void CFilterDlg::Process(bool preview)
{
    if (!ReadControls())
        return;
    faceton::RunContext& context = Context();
    const faceton::TransportState transport = context.transport;
    // Playback has to give way to the run, so it is asked to stop through the cancel flag.
    if (faceton::IsPlayingOrPaused(transport) || transport == faceton::TransportState::RecordPlaying)
        context.state.flags.cancel = true;
    // Both flags are pushed before the run starts, so that it finds the boxes' current state.
    PushKeepResidue(KeepResidueFlag());
    PushBypass(bypass_->isChecked() ? 1 : 0);
    preview_ = preview;
    // The dialog may be deleted before the call below returns; after that, even preview_ may be
    // touched only if this pointer is still set.
    const QPointer<CFilterDlg> alive(this);
    const int result = RunFilterWithStatus(host_, Document(), typeId_, this, preview, ChannelMode(), params_);
    if (!alive)
        return;
    preview_ = false;
    AfterRun(result, preview);
}

void CFilterDlg::AfterRun(int, bool)
{
}

// Switches only the type and its preset list. params_, the sliders and the visible box stay as
// they are until the caller loads a preset, for instance with ApplySelectedPreset.
void CFilterDlg::SetTypeId(int32_t typeId)
{
    typeId_ = typeId;
    presets_->SetSection(faceton::FindFilterType(typeId_)->sectionBase);
    presets_->FillList();
    presets_->Combo().Select(presets_->Combo().Add(faceton::kDefaultPreset));
}

void CFilterDlg::RenameProcessButton(const QString& text)
{
    processButton_->setText(text);
}

bool CFilterDlg::MayClose()
{
    if (RunInProgress()) {
        // The first attempt only asks the run to stop; the dialog has to be closed again once the
        // run is over.
        Context().state.flags.cancel = true;
        return false;
    }
    // If ReadControls refuses, the default preset is not saved, but the dialog still closes.
    if (Context().services.app.autoSaveDefault && ReadControls())
        presets_->SaveDefault(PresetValues());
    return true;
}

std::optional<QPoint> CFilterDlg::LastPosition(int32_t typeId)
{
    const auto found = LastPositions().constFind(typeId);
    // Empty until a dialog of this type has been closed once.
    return found != LastPositions().constEnd() ? std::optional<QPoint>(*found) : std::nullopt;
}

void CFilterDlg::closeEvent(QCloseEvent* event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    // Recorded only for an accepted close, under the type the dialog has at that moment, which
    // SetTypeId may have changed.
    LastPositions()[typeId_] = pos();
    event->accept();
}

void CFilterDlg::reject()
{
    // Escape ends up here. The default would hide the dialog without a close event, passing over
    // MayClose; close() brings it through closeEvent, which does not call reject in turn.
    close();
}
