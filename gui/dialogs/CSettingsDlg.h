#pragma once
// "Einstellungen:": the temporary folder, buffers, undo levels, nudge, reaction time, display
// switches and the panel colours. OK checks the values and writes the store and AppSettings
// together.

#include <QColor>
#include <QDialog>

namespace faceton {
struct Services;
}
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class ColourPreview;

class CSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSettingsDlg(faceton::Services& services, QWidget* parent = nullptr);

    QLineEdit* TempPathField() const { return tempPath_; }
    QSpinBox* PreRollField() const { return preRoll_; }
    QSpinBox* UndoLevelsField() const { return undoLevels_; }
    QSpinBox* NudgeField() const { return nudge_; }
    QSpinBox* ReactionField() const { return reaction_; }
    QLineEdit* DispLimitField() const { return dispLimit_; }
    QCheckBox* NoPeakFileBox() const { return noPeakFile_; }

public slots:
    void accept() override;

private:
    void Browse();
    void ChooseColour(QColor& colour);
    void UpdateDispLimitState();
    bool CheckRange(QSpinBox* field, int low, int high);
    void Store();

    faceton::Services& services_;
    QLineEdit* tempPath_;
    QSpinBox* preRoll_;
    QSpinBox* undoLevels_;
    QSpinBox* nudge_;
    QSpinBox* reaction_;
    QCheckBox* loopPreview_;
    QCheckBox* cleanDisp_;
    QCheckBox* syncScroll_;
    QCheckBox* autoSave_;
    QCheckBox* noPeakFile_;
    QLineEdit* dispLimit_;
    QLabel* dispLimitLabel_;
    QLabel* dispLimitUnit_;
    QColor background_;
    QColor marking_;
    ColourPreview* preview_;
};

// The framework's message for a number outside its range.
QString RangeMessage(int low, int high);
