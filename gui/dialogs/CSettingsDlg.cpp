/*
 * Builds the settings dialog, checks the entries and writes them to the settings store and to the
 * running program's AppSettings. The constructor fills the fields from these two; chosen colours
 * stay in background_ and marking_, which the preview shows. On OK, accept() checks field after
 * field and stops at the first bad one with a message, leaving the dialog open. Only when all
 * checks pass does it call Store() and close, so Abbruch leaves the settings as they were.
 */
#include "gui/dialogs/CSettingsDlg.h"

#include <filesystem>
#include <limits>

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/platform/Services.h"
#include "core/platform/SettingsKeys.h"

namespace settings = faceton::settings;

// A wide rectangle in the background colour with a narrower one in the marking colour.
class ColourPreview : public QWidget {
public:
    ColourPreview(const QColor& background, const QColor& marking, QWidget* parent)
        : QWidget(parent), background_(background), marking_(marking)
    {
        setMinimumSize(120, 40);
    }
    void SetColours(const QColor& background, const QColor& marking)
    {
        background_ = background;
        marking_ = marking;
        // Only requests a repaint; paintEvent then reads the colours stored above.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // drawRect with a thin pen reaches one pixel past the rectangle's width and height, so
        // without the reduction the right and bottom lines would fall outside the widget.
        const QRect all = rect().adjusted(0, 0, -1, -1);
        painter.fillRect(all, background_);
        // A third is taken off each side: at 120 pixels the reduced width is 119, each side loses
        // 39, and 41 remain for the marking. The frame is drawn last so that the fills do not
        // cover it.
        painter.fillRect(all.adjusted(all.width() / 3, 0, -all.width() / 3, 0), marking_);
        painter.setPen(Qt::black);
        painter.drawRect(all);
    }

private:
    QColor background_;
    QColor marking_;
};

namespace {

// Red is in the lowest byte, then green, then blue: 0xFF8040 gives red 64, green 128, blue 255.
// Higher bits are ignored.
QColor FromColourRef(uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value >> 16 & 0xFF));
}

// A spin field whose arrows stay in [low, high] but which shows any stored value as it is, so an
// out-of-range value can be seen and is refused on OK.
QSpinBox* NumberField(int value, int low, int high, QWidget* parent)
{
    auto* field = new QSpinBox(parent);
    // The range is widened to take in the stored value, since QSpinBox would clamp it: limits 1 to
    // 10 with a stored 50 give a range of 1 to 50. It must be set before the value, as a new spin
    // box only takes 0 to 99. The true limits are checked later by CheckRange.
    field->setRange(std::min(low, value), std::max(high, value));
    field->setValue(value);
    return field;
}

} // namespace

QString RangeMessage(int low, int high)
{
    return QStringLiteral("Geben Sie eine ganze Zahl zwischen %1 und %2 ein.").arg(low).arg(high);
}

CSettingsDlg::CSettingsDlg(faceton::Services& services, QWidget* parent)
    : QDialog(parent), services_(services)
{
    setWindowTitle("Einstellungen:");
    const faceton::CSettingsStore& store = services.settings;
    const faceton::AppSettings& app = services.app;
    background_ = FromColourRef(app.bkColor);
    marking_ = FromColourRef(app.fgColor);

    auto* top = new QVBoxLayout(this);
    auto* tempGroup = new QGroupBox("Laufwerk und Ordner für das temporäre Verzeichnis", this);
    auto* tempRow = new QHBoxLayout(tempGroup);
    tempPath_ = new QLineEdit(QString::fromStdString(store.GetProfileString(settings::kTempPath)), tempGroup);
    // With no path in the store, the one the program is using now is offered.
    if (tempPath_->text().isEmpty())
        tempPath_->setText(QString::fromStdString(app.tempPath));
    auto* browse = new QPushButton("&Browse", tempGroup);
    tempRow->addWidget(tempPath_, 1);
    tempRow->addWidget(browse);
    top->addWidget(tempGroup);
    connect(browse, &QPushButton::clicked, this, &CSettingsDlg::Browse);

    auto* grid = new QGridLayout;
    int row = 0;
    // Captures row by reference and counts it up, so the order of the calls is the order on
    // screen. A null unit leaves the third column empty.
    auto addRow = [&](const char* label, QWidget* field, const char* unit) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(field, row, 1);
        if (unit)
            grid->addWidget(new QLabel(unit, this), row, 2);
        ++row;
    };
    preRoll_ = NumberField(app.preRollBuffs, settings::kPreRollBuffs.low, settings::kPreRollBuffs.high, this);
    // Read from the store, because Store() writes the undo levels there alone and not to
    // AppSettings; the same goes for the sync scroll box below.
    undoLevels_ = NumberField(store.GetProfileInt(settings::kMaxUndoLevs), settings::kMaxUndoLevs.low,
        settings::kMaxUndoLevs.high, this);
    nudge_ = NumberField(app.nudge, settings::kNudge.low, settings::kNudge.high, this);
    reaction_ = NumberField(app.reactionTime, settings::kReactionTime.low, settings::kReactionTime.high, this);
    addRow("Vorschau Buffer", preRoll_, nullptr);
    addRow("Anzahl der Undo Level", undoLevels_, nullptr);
    addRow("Nudge Größe", nudge_, "Samples");
    addRow("Reaktionszeit", reaction_, "ms");
    top->addLayout(grid);

    loopPreview_ = new QCheckBox("Loop Vorschau", this);
    loopPreview_->setChecked(app.loopPreview != 0);
    cleanDisp_ = new QCheckBox("Bildschirm löschen", this);
    cleanDisp_->setChecked(store.GetProfileInt(settings::kCleanDisp) != 0);
    syncScroll_ = new QCheckBox("Sync Modus Scroll Tracking", this);
    syncScroll_->setChecked(store.GetProfileInt(settings::kSyncHScroll) != 0);
    autoSave_ = new QCheckBox("Auto Save Default Filter Presets", this);
    autoSave_->setChecked(app.autoSaveDefault != 0);
    noPeakFile_ = new QCheckBox("Keine Hüllkurve anzeigen", this);
    noPeakFile_->setChecked(app.dontUsePeakFile != 0);
    for (QCheckBox* box : {loopPreview_, cleanDisp_, syncScroll_, autoSave_, noPeakFile_})
        top->addWidget(box);

    auto* limitRow = new QHBoxLayout;
    dispLimitLabel_ = new QLabel("Maximale Bildschirmlänge:", this);
    // Shows the store's plain number, as AppSettings holds the limit already multiplied by its
    // unit. This is a free text field, so accept() has to parse and check it.
    dispLimit_ = new QLineEdit(QString::number(store.GetProfileInt(settings::kDispLimit)), this);
    dispLimitUnit_ = new QLabel("MB", this);
    limitRow->addWidget(dispLimitLabel_);
    limitRow->addWidget(dispLimit_);
    limitRow->addWidget(dispLimitUnit_);
    limitRow->addStretch(1);
    top->addLayout(limitRow);
    connect(noPeakFile_, &QCheckBox::toggled, this, &CSettingsDlg::UpdateDispLimitState);
    // Called once by hand: the box got its state before the signal was connected, so the fields
    // have not followed it yet.
    UpdateDispLimitState();

    auto* colourGroup = new QGroupBox("Bildschirmfarbe", this);
    auto* colourRow = new QHBoxLayout(colourGroup);
    auto* backgroundButton = new QPushButton("&Hintergrund", colourGroup);
    auto* markingButton = new QPushButton("&Markierung", colourGroup);
    preview_ = new ColourPreview(background_, marking_, colourGroup);
    colourRow->addWidget(backgroundButton);
    colourRow->addWidget(markingButton);
    colourRow->addWidget(preview_, 1);
    top->addWidget(colourGroup);
    // Each button passes its member by reference, and ChooseColour writes the new colour straight
    // into it.
    connect(backgroundButton, &QPushButton::clicked, this, [this] { ChooseColour(background_); });
    connect(markingButton, &QPushButton::clicked, this, [this] { ChooseColour(marking_); });

    auto* buttons = new QDialogButtonBox(this);
    // The buttons carry their own texts, so their roles decide which signal they raise. OK leads
    // to the overridden accept() and thereby through the checks.
    buttons->addButton("&OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("&Abbruch", QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsDlg::reject);
    top->addWidget(buttons);
}

void CSettingsDlg::Browse()
{
    const QString folder
        = QFileDialog::getExistingDirectory(this, "Wählen Sie ein temporäres Verzeichnis", tempPath_->text());
    // An empty result means the choice was cancelled, and the old text stays.
    if (!folder.isEmpty())
        tempPath_->setText(folder);
}

void CSettingsDlg::ChooseColour(QColor& colour)
{
    const QColor chosen = QColorDialog::getColor(colour, this);
    // QColorDialog returns an invalid colour on Cancel.
    if (!chosen.isValid())
        return;
    colour = chosen;
    // The reference may be either member, so the preview simply gets both again.
    preview_->SetColours(background_, marking_);
}

// The length limit can be edited only while the envelope is switched off. A disabled field keeps
// its text, and Store() writes that too.
void CSettingsDlg::UpdateDispLimitState()
{
    const bool on = noPeakFile_->isChecked();
    dispLimit_->setEnabled(on);
    dispLimitLabel_->setEnabled(on);
    dispLimitUnit_->setEnabled(on);
}

// Takes the real limits from the caller, because the field's own range may have been widened by
// NumberField. On failure the field gets the focus with its content selected, ready to be typed
// over.
bool CSettingsDlg::CheckRange(QSpinBox* field, int low, int high)
{
    if (field->value() >= low && field->value() <= high)
        return true;
    services_.prompter.ShowMessage(RangeMessage(low, high).toStdString(), "", faceton::MsgIcon::Warning);
    field->setFocus();
    field->selectAll();
    return false;
}

void CSettingsDlg::accept()
{
    // The || chain ends at the first failing field, so one OK shows one message at most.
    if (!CheckRange(preRoll_, settings::kPreRollBuffs.low, settings::kPreRollBuffs.high)
        || !CheckRange(undoLevels_, settings::kMaxUndoLevs.low, settings::kMaxUndoLevs.high)
        || !CheckRange(nudge_, settings::kNudge.low, settings::kNudge.high)
        || !CheckRange(reaction_, settings::kReactionTime.low, settings::kReactionTime.high))
        return;
    bool isNumber = false;
    // toInt reports failure for empty text, for anything that is not a whole number and for one
    // too large for int; all of these get the same message as a number out of range.
    const int limit = dispLimit_->text().trimmed().toInt(&isNumber);
    if (!isNumber || limit < settings::kDispLimit.low || limit > settings::kDispLimit.high) {
        services_.prompter.ShowMessage(
            RangeMessage(settings::kDispLimit.low, settings::kDispLimit.high).toStdString(), "",
            faceton::MsgIcon::Warning);
        dispLimit_->setFocus();
        return;
    }
    const QString path = tempPath_->text().trimmed();
    if (path.isEmpty()) {
        services_.prompter.ShowMessage(
            "Der temporäre Pfad kann nicht leer bleiben. Geben Sie einen Pfad ein.", "", faceton::MsgIcon::Warning);
        tempPath_->setFocus();
        return;
    }
    // With an error_code the test does not throw; a path that cannot be examined counts as not
    // found.
    std::error_code error;
    if (!std::filesystem::is_directory(path.toStdString(), error)) {
        services_.prompter.ShowMessage(
            "Das temporäre Verzeichnis wurde nicht gefunden. Bitte geben Sie einen gültigen Pfad ein."
                + path.toStdString(),
            "Error", faceton::MsgIcon::Error);
        tempPath_->setFocus();
        return;
    }
    // Store() reads the path from the field, so the trimmed form has to be put back first.
    tempPath_->setText(path);
    // Stored before the dialog closes, so the caller finds the new settings in place when exec()
    // returns.
    Store();
    QDialog::accept();
}

// Relies on accept() having checked every field; the limit is parsed again here without a test.
// The store gets plain numbers, with each colour as three separate values, while AppSettings gets
// the forms the program works with.
void CSettingsDlg::Store()
{
    faceton::CSettingsStore& store = services_.settings;
    faceton::AppSettings& app = services_.app;
    const int limit = dispLimit_->text().trimmed().toInt();
    store.WriteProfileString(settings::kTempPath, tempPath_->text().toStdString());
    store.WriteProfileInt(settings::kDispLimit, limit);
    store.WriteProfileInt(settings::kReactionTime, reaction_->value());
    store.WriteProfileInt(settings::kPreRollBuffs, preRoll_->value());
    store.WriteProfileInt(settings::kMaxUndoLevs, undoLevels_->value());
    store.WriteProfileInt(settings::kNudge, nudge_->value());
    store.WriteProfileInt(settings::kLoopPreview, loopPreview_->isChecked() ? 1 : 0);
    store.WriteProfileInt(settings::kCleanDisp, cleanDisp_->isChecked() ? 1 : 0);
    store.WriteProfileInt(settings::kSyncHScroll, syncScroll_->isChecked() ? 1 : 0);
    store.WriteProfileInt(settings::kAutoSaveDefault, autoSave_->isChecked() ? 1 : 0);
    store.WriteProfileInt(settings::kDontUsePeakFile, noPeakFile_->isChecked() ? 1 : 0);
    store.WriteProfileInt(settings::kBkColor.red, background_.red());
    store.WriteProfileInt(settings::kBkColor.green, background_.green());
    store.WriteProfileInt(settings::kBkColor.blue, background_.blue());
    store.WriteProfileInt(settings::kFgColor.red, marking_.red());
    store.WriteProfileInt(settings::kFgColor.green, marking_.green());
    store.WriteProfileInt(settings::kFgColor.blue, marking_.blue());

    app.tempPath = tempPath_->text().toStdString();
    // The cast comes before the multiplication, so the product is computed in at least 64 bits and
    // not in int.
    app.dispLimit = static_cast<int64_t>(limit) * settings::kDispLimitUnit;
    app.reactionTime = reaction_->value();
    app.preRollBuffs = preRoll_->value();
    app.nudge = nudge_->value();
    app.loopPreview = loopPreview_->isChecked() ? 1 : 0;
    app.cleanDisp = cleanDisp_->isChecked() ? 1 : 0;
    app.autoSaveDefault = autoSave_->isChecked() ? 1 : 0;
    app.dontUsePeakFile = noPeakFile_->isChecked() ? 1 : 0;
    // The three parts are packed back into the single number that the constructor unpacks with
    // FromColourRef.
    app.bkColor = faceton::MakeColour(background_.red(), background_.green(), background_.blue());
    app.fgColor = faceton::MakeColour(marking_.red(), marking_.green(), marking_.blue());
}
