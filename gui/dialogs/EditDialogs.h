#pragma once
// The small modal dialogs of the editing and CD commands: "Mix Pegel", "Stille einfügen" and
// "Normalized Gain Scaling".

#include <optional>

#include <QDialog>

#include "core/doc/EditCommands.h"

class CEditSliderPair;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;

// A level in dB: an edit field and a vertical bitmap slider bound by an edit-and-slider pair, in
// steps of 0.1 dB.
class LevelControl : public QWidget {
    Q_OBJECT
public:
    LevelControl(const QString& label, double low, double high, double value, QWidget* parent = nullptr);
    // The level the edit field holds, kept within the range.
    double Value() const;
    void SetValue(double value);
    QLineEdit* Field() const { return field_; }

private:
    QLineEdit* field_;
    CEditSliderPair* pair_;
};

class MixLevelDlg : public QDialog {
    Q_OBJECT
public:
    explicit MixLevelDlg(QWidget* parent = nullptr);
    double ClipboardDb() const;
    double FileDb() const;
    LevelControl* ClipboardLevel() const { return clipboard_; }
    LevelControl* FileLevel() const { return file_; }

private:
    LevelControl* clipboard_;
    LevelControl* file_;
};

class SilenceDlg : public QDialog {
    Q_OBJECT
public:
    SilenceDlg(const faceton::SilenceSettings& initial, QWidget* parent = nullptr);
    faceton::SilenceSettings Settings() const;
    QDoubleSpinBox* LengthField() const { return length_; }

private:
    QDoubleSpinBox* length_;
    QRadioButton* places_[3];
};

class GainScalingDlg : public QDialog {
    Q_OBJECT
public:
    GainScalingDlg(double initialDb, QWidget* parent = nullptr);
    double TargetDb() const;

private:
    LevelControl* level_;
};

// Two buttons "OK" and "Abbrechen" under a dialog.
void AddOkCancel(QDialog& dialog, class QBoxLayout& layout);
