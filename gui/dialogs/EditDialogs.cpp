/*
 * Builds three small dialogs that only collect values; the caller shows one and reads it back.
 * Levels in dB go through LevelControl, which hands its field and slider to one CEditSliderPair
 * working in whole tenths, so values are scaled by ten on the way in and divided on the way out.
 * The silence dialog returns a length and one of three places. The dialogs add their buttons last,
 * through AddOkCancel.
 */
#include "gui/dialogs/EditDialogs.h"

#include <cmath>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/view/CBitmapSlider.h"
#include "gui/view/CEditSliderPair.h"

namespace {

// Levels are held in tenths of a dB.
constexpr int kTenths = 10;

// Rounds to the nearest tenth instead of cutting off: -3.16 dB gives -31.6 and so -32, where a
// plain cast would give -31.
int Tenths(double value) { return static_cast<int>(std::lround(value * kTenths)); }

} // namespace

LevelControl::LevelControl(const QString& label, double low, double high, double value, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    auto* caption = new QLabel(label, this);
    caption->setAlignment(Qt::AlignHCenter);
    field_ = new QLineEdit(this);
    field_->setMaximumWidth(80);
    auto* slider = new CBitmapSlider(Qt::Vertical, this);
    slider->setMinimumHeight(160);
    pair_ = new CEditSliderPair(this);
    // The limits are scaled like the value, so a range of -100.0 to 12.0 dB becomes -1000 to 120.
    pair_->AttachTrackbar(this, slider, field_, Tenths(low), Tenths(high), Tenths(value), false, kTenths);
    column->addWidget(caption);
    column->addWidget(field_, 0, Qt::AlignHCenter);
    column->addWidget(slider, 1, Qt::AlignHCenter);
}

// The cast makes this a floating-point division: -32 gives -3.2, while integer division would give
// -3.
double LevelControl::Value() const { return pair_->Value() / static_cast<double>(kTenths); }

void LevelControl::SetValue(double value) { pair_->SetValue(Tenths(value)); }

// Appends to the end of the layout, so call it after the other rows are in place.
void AddOkCancel(QDialog& dialog, QBoxLayout& layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(buttons);
}

MixLevelDlg::MixLevelDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Mix Pegel");
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    clipboard_ = new LevelControl("Datei 1(dB)\nClipboard", -100.0, 12.0, 0.0, this);
    file_ = new LevelControl("Datei 2 (dB)", -100.0, 12.0, 0.0, this);
    row->addWidget(clipboard_);
    row->addWidget(file_);
    top->addLayout(row);
    AddOkCancel(*this, *top);
}

double MixLevelDlg::ClipboardDb() const { return clipboard_->Value(); }
double MixLevelDlg::FileDb() const { return file_->Value(); }

SilenceDlg::SilenceDlg(const faceton::SilenceSettings& initial, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Stille einfügen");
    auto* top = new QVBoxLayout(this);
    auto* lengthRow = new QHBoxLayout;
    length_ = new QDoubleSpinBox(this);
    length_->setRange(0.0, 3600.0);
    length_->setDecimals(3);
    length_->setSingleStep(0.1);
    // Set after the range and the decimals, because a spin box clamps and rounds what it is given:
    // with its defaults 120 s would become 99.99 and 0.126 s would become 0.13.
    length_->setValue(initial.seconds);
    lengthRow->addWidget(new QLabel("Länge in Sekunden:", this));
    lengthRow->addWidget(length_);
    top->addLayout(lengthRow);
    auto* group = new QGroupBox("Stille einfügen:", this);
    auto* choices = new QVBoxLayout(group);
    const char* texts[3] = {"Dateianfang", "Dateiende", "Anfang der Markierung"};
    for (int i = 0; i < 3; ++i) {
        // Radio buttons with the same parent exclude one another, so one stays checked. Their
        // order must match the values of SilencePlace, since Settings() casts the index back.
        places_[i] = new QRadioButton(texts[i], group);
        choices->addWidget(places_[i]);
    }
    const int place = static_cast<int>(initial.place);
    // A place outside 0 to 2 falls back to the first button.
    places_[place >= 0 && place < 3 ? place : 0]->setChecked(true);
    top->addWidget(group);
    AddOkCancel(*this, *top);
}

faceton::SilenceSettings SilenceDlg::Settings() const
{
    faceton::SilenceSettings result;
    result.seconds = length_->value();
    for (int i = 0; i < 3; ++i)
        if (places_[i]->isChecked())
            result.place = static_cast<faceton::SilencePlace>(i);
    return result;
}

GainScalingDlg::GainScalingDlg(double initialDb, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Normalized Gain Scaling");
    auto* top = new QVBoxLayout(this);
    level_ = new LevelControl("Normalisieren auf:", -20.0, 10.0, initialDb, this);
    top->addWidget(level_);
    AddOkCancel(*this, *top);
}

double GainScalingDlg::TargetDb() const { return level_->Value(); }
