// The filter dialogs against real files: defaults from the parameter tables, presets through the
// presets file, "&Filtern" against the run alone, live controls during a preview, closing rules.

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include "core/filters/CRunStatus.h"
#include "core/filters/CreateFilter.h"
#include "gui/dialogs/filters/CFileConversionDlg.h"
#include "gui/dialogs/filters/CFilterDlg.h"
#include "gui/dialogs/filters/CGraphicEqDlg.h"
#include "gui/dialogs/filters/CIirFilterDlg.h"
#include "gui/dialogs/filters/CMarkSilenceDlg.h"
#include "gui/dialogs/filters/CRunStatusDlg.h"
#include "gui/dialogs/filters/CSpeedDlg.h"
#include "gui/dialogs/filters/FilterTypeIds.h"
#include "gui/view/CCurveGraph.h"
#include "gui/view/CEditSliderPair.h"
#include "support/WaveReadBack.h"
#include "tests/gui/filters/DialogFixture.h"
#include "tests/gui/filters/TestRegistry.h"

using faceton::FilterParams;

namespace {

// The lookup result is dereferenced unchecked, so typeId must be an id that FindFilterType knows.
faceton::FilterParamTable TableOf(int typeId)
{
    return faceton::FindFilterType(typeId)->params();
}

// Types of the modeless filter dialogs with the names their screenshots get.
void AddDialogRows()
{
    // Qt Test wants the column before the first row. Its name and type must match the QFETCH(int,
    // typeId) in the tests that share these rows.
    QTest::addColumn<int>("typeId");
    QTest::newRow("impulse") << faceton::CImpulseFilter::kTypeId;
    QTest::newRow("harmonic") << faceton::CHarmonicRejectFilter::kTypeId;
    QTest::newRow("dynamic") << faceton::CDynamicNoiseFilter::kTypeId;
    QTest::newRow("continuous") << faceton::CContinuousNoiseFilter::kTypeId;
    QTest::newRow("lowpass") << faceton::CLowPassFilter::kTypeId;
    QTest::newRow("highpass") << faceton::CHighPassFilter::kTypeId;
    QTest::newRow("bandpass") << faceton::CBandPassFilter::kTypeId;
    QTest::newRow("notch") << faceton::CNotchFilter::kTypeId;
    QTest::newRow("eq") << faceton::CGraphicEqFilter::kTypeId;
    QTest::newRow("reverb") << faceton::CReverbFilter::kTypeId;
    QTest::newRow("speed") << faceton::CSpeedFilter::kTypeId;
    QTest::newRow("convert") << faceton::CFileConversionFilter::kTypeId;
    QTest::newRow("declick") << faceton::CDeclickFilter::kTypeId;
    QTest::newRow("dehum") << faceton::CDehumFilter::kTypeId;
}

// Sets every edit-and-slider pair of the dialog to a value a third of the way up its range and
// pushes it the way typing does.
void MoveEveryPair(CFilterDlg& dialog, int typeId)
{
    for (const faceton::FilterParamRow& row : TableOf(typeId)) {
        // A parameter without an edit-and-slider pair, such as one shown as a check box, yields
        // null here and keeps its value.
        CEditSliderPair* pair = dialog.PairOf(row.index);
        if (!pair)
            continue;
        // A third of the way up differs from both ends of the range: a range of -60 to 0 gives -60
        // + 60 / 3 = -40.
        pair->SetValue(pair->MinValue() + (pair->MaxValue() - pair->MinValue()) / 3);
        emit pair->valueEdited();
    }
}

// Turns a 16-bit wave file's data into the 24-bit scale in which the fake player records its
// blocks, so the two can be compared directly. The bytes 00 40 form 0x4000 = 16384 and become
// 4194304; FF FF is -1 and becomes -256.
std::vector<int32_t> SourceValues24(const std::string& path)
{
    const std::vector<uint8_t> bytes = faceton::test::DataBytesOf(path);
    std::vector<int32_t> values;
    // Testing i + 1 against the size drops an odd last byte and also copes with an empty vector,
    // where size() - 1 would wrap around.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        values.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)) * 256);
    return values;
}

} // namespace

// Each test builds its own DialogFixture, so documents, presets and live parameters do not pass
// from one test to the next. The preview and "&Filtern" tests rely on click() returning after the
// run has ended; whatever must happen during a run is done in player.onBlock.
class TestFilterDialogs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and each data row. ResetThrottle() is static,
    // so the state it clears would otherwise carry over from one row into the next.
    void init() { CEditSliderPair::ResetThrottle(); }

    void opensWithTableDefaults_data() { AddDialogRows(); }
    void opensWithTableDefaults()
    {
        QFETCH(int, typeId);
        DialogFixture host;
        host.OpenDocument(host.MakeTestSignal("song.wav", 2, 30000));
        CFilterDlg* dialog = host.Open(typeId);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->PresetCombo()->currentText(), QString("Default"));
        // Params() is indexed by row.index, the parameter's own number, and not by its place in a
        // preset.
        for (const faceton::FilterParamRow& row : TableOf(typeId)) {
            QCOMPARE(dialog->Params()[row.index], row.defaultValue);
            if (CEditSliderPair* pair = dialog->PairOf(row.index)) {
                QCOMPARE(pair->Value(), row.defaultValue);
                QCOMPARE(pair->MinValue(), row.minValue);
                QCOMPARE(pair->MaxValue(), row.maxValue);
            }
        }
        // Opening the same command again raises the same dialog.
        QCOMPARE(host.Open(typeId), dialog);
        // The row's tag is part of the name, so rows whose dialogs share an object name still get
        // pictures of their own.
        SaveScreenshot(*dialog, dialog->objectName() + "-" + QTest::currentDataTag());
    }

    void presetRoundTripInPresetOrder_data() { AddDialogRows(); }
    void presetRoundTripInPresetOrder()
    {
        QFETCH(int, typeId);
        DialogFixture host;
        CFilterDlg* dialog = host.Open(typeId);
        MoveEveryPair(*dialog, typeId);
        // This copy is taken before saving, because the dialog it comes from is destroyed further
        // down and its successor is compared with it.
        const FilterParams chosen = dialog->Params();
        // The answer has to be in place before the click, since the save has asked for the name
        // and finished by the time click() returns.
        host.AnswerPresetName("Meine Platten");
        dialog->SaveButton()->click();
        QCOMPARE(dialog->PresetCombo()->currentText(), QString("Meine Platten"));

        // The file holds the values in the dialog's preset order, as the command line reads them.
        const std::string section = std::string(faceton::FindFilterType(typeId)->sectionBase) + "Set";
        // The section is the type's base name plus "Set". The reverb's section is "ReverbSetSet",
        // because its base name already ends in "Set".
        const auto raw = host.presets.ReadString(section, "Meine Platten");
        QVERIFY(raw.has_value());
        // ReadPresetValue fills this array by position in the stored line, so it is indexed by
        // presetOrder while chosen is indexed by parameter number. For the dynamic filter,
        // parameter 2 stands at position 0. Rows with a negative presetOrder have no place in a
        // preset and are skipped.
        FilterParams stored {};
        QVERIFY(faceton::ReadPresetValue(host.presets, section, "Meine Platten", stored));
        for (const faceton::FilterParamRow& row : TableOf(typeId))
            if (row.presetOrder >= 0)
                QCOMPARE(stored[row.presetOrder], chosen[row.index]);

        // A new dialog starts at "Default" and takes the preset back when it is chosen.
        dialog->close();
        QApplication::processEvents();
        // processEvents() does not carry out deferred deletions, but qWait() does.
        QTest::qWait(1);
        // Removes the old dialog if it is still there; deleting null does nothing. Otherwise
        // Open() would raise that dialog with its changed values. The variable dialog must not be
        // used until the next line sets it again.
        delete OpenFilterDialogOf(typeId);
        dialog = host.Open(typeId);
        QVERIFY(dialog);
        const int index = dialog->PresetCombo()->findText("Meine Platten");
        QVERIFY(index >= 0);
        dialog->PresetCombo()->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the test emits it itself.
        emit dialog->PresetCombo()->activated(index);
        for (const faceton::FilterParamRow& row : TableOf(typeId))
            if (row.presetOrder >= 0)
                QCOMPARE(dialog->Params()[row.index], chosen[row.index]);
        // Choosing a preset must also reach the live parameters, not just the controls.
        QCOMPARE(host.state.liveParams, dialog->Params());
    }

    // Checks the stored line against a literal text, so that an order that is wrong in the same
    // way for writing and reading is still noticed.
    void dynamicPresetOrderDiffersFromParameters()
    {
        DialogFixture host;
        CFilterDlg* dialog = host.Open(faceton::CDynamicNoiseFilter::kTypeId);
        const int values[] = {2000, 500, 40, 300, 0, 25, 1}; // P1 ... P7, P5 unused
        // Index 4 is the unused P5, and index 6 is the check box "check7", which is clicked below.
        for (int i : {0, 1, 2, 3, 5}) {
            dialog->PairOf(i)->SetValue(values[i]);
            emit dialog->PairOf(i)->valueEdited();
        }
        dialog->findChild<QCheckBox*>("check7")->click();
        host.AnswerPresetName("Band");
        dialog->SaveButton()->click();
        // The line starts with parameters 2 and 3 (40, 300), then 0 and 1 (2000, 500), then 5 (25)
        // and the check box (1); five zeros fill it up to eleven fields. value_or("") turns a
        // missing entry into a plain mismatch.
        QCOMPARE(host.presets.ReadString("AnalogNoiseFilterSet", "Band").value_or(""),
            std::string("40,300,2000,500,25,1,0,0,0,0,0"));
    }

    // The steps build on one another in a single dialog: "Saal" has to be saved once before saving
    // it again can raise the overwrite question, and it has to survive the No before it can be
    // deleted.
    void presetDialogueMessages()
    {
        DialogFixture host;
        CFilterDlg* dialog = host.Open(faceton::CReverbFilter::kTypeId);
        // "Default" cannot be deleted.
        dialog->DeleteButton()->click();
        QCOMPARE(
            host.prompter.Texts().back(), std::string("Die Grundeinstellung kann nicht gelöscht werden."));
        // An empty name is refused.
        host.AnswerPresetName("");
        dialog->SaveButton()->click();
        QCOMPARE(host.prompter.Texts().back(),
            std::string("Geben Sie einen Namen ein mit dem die Eistellungen abgespeichert werden."));
        // Overwriting asks; deleting asks and removes the entry.
        host.AnswerPresetName("Saal");
        dialog->SaveButton()->click();
        // Answers are scripted before the click that raises the question, as the message is
        // handled inside click().
        host.prompter.answers = {faceton::MsgAnswer::No};
        host.AnswerPresetName("Saal");
        dialog->SaveButton()->click();
        QCOMPARE(host.prompter.messages.back().caption, std::string("Setting Exists"));
        // Puts the name into the combo's edit field, so that the delete button acts on "Saal".
        dialog->PresetCombo()->setEditText("Saal");
        host.prompter.answers = {faceton::MsgAnswer::Yes};
        dialog->DeleteButton()->click();
        QCOMPARE(host.prompter.messages.back().caption, std::string("Delete preset"));
        QCOMPARE(dialog->PresetCombo()->findText("Saal"), -1);
        // The entry must be gone from the presets file as well as from the list.
        QVERIFY(!host.presets.ReadString("ReverbSetSet", "Saal").has_value());
    }

    void aDialogOpensWhereItWasClosed()
    {
        DialogFixture host;
        CFilterDlg* dialog = host.Open(faceton::CDynamicNoiseFilter::kTypeId);
        dialog->move(123, 77);
        // The position is read back instead of assumed, since the window system need not place the
        // window exactly at 123, 77.
        const QPoint where = dialog->pos();
        QVERIFY(dialog->close());
        // Carries out the pending deletion now. Without it the next Open() could return the old
        // dialog, which would be in the right place anyway and prove nothing.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!OpenFilterDialogOf(faceton::CDynamicNoiseFilter::kTypeId));
        // This is a new dialog object, so the position must have been kept outside the closed one.
        QCOMPARE(host.Open(faceton::CDynamicNoiseFilter::kTypeId)->pos(), where);
    }

    void closingSavesDefaultWhenAsked()
    {
        DialogFixture host;
        host.services.app.autoSaveDefault = 1;
        CFilterDlg* dialog = host.Open(faceton::CImpulseFilter::kTypeId);
        dialog->PairOf(1)->SetValue(12);
        // The default is expected in the presets file as soon as close() returns; no events are
        // processed in between.
        dialog->close();
        const auto stored = host.presets.ReadString("ImpulseSet", "Default");
        QVERIFY(stored.has_value());
        // The commas on both sides keep a value such as 112 from matching and require 12 to stand
        // inside the line, neither first nor last. The line must also contain a comma followed by
        // a space. On failure the stored text is printed.
        QVERIFY2(stored->find(",12,") != std::string::npos && stored->find(", ") != std::string::npos,
            stored->c_str());
    }

    void filternWritesWhatTheRunWrites_data()
    {
        // These rows are those of AddDialogRows() without "continuous" and "highpass".
        QTest::addColumn<int>("typeId");
        QTest::newRow("impulse") << faceton::CImpulseFilter::kTypeId;
        QTest::newRow("harmonic") << faceton::CHarmonicRejectFilter::kTypeId;
        QTest::newRow("dynamic") << faceton::CDynamicNoiseFilter::kTypeId;
        QTest::newRow("lowpass") << faceton::CLowPassFilter::kTypeId;
        QTest::newRow("bandpass") << faceton::CBandPassFilter::kTypeId;
        QTest::newRow("notch") << faceton::CNotchFilter::kTypeId;
        QTest::newRow("eq") << faceton::CGraphicEqFilter::kTypeId;
        QTest::newRow("reverb") << faceton::CReverbFilter::kTypeId;
        QTest::newRow("speed") << faceton::CSpeedFilter::kTypeId;
        QTest::newRow("convert") << faceton::CFileConversionFilter::kTypeId;
        QTest::newRow("declick") << faceton::CDeclickFilter::kTypeId;
        QTest::newRow("dehum") << faceton::CDehumFilter::kTypeId;
    }
    // Processes the file through the dialog and then runs the same source with the same parameters
    // directly; both must give identical data bytes.
    void filternWritesWhatTheRunWrites()
    {
        QFETCH(int, typeId);
        DialogFixture host;
        const std::string source = host.MakeTestSignal("song.wav", 2, 40000);
        host.OpenDocument(source);
        CFilterDlg* dialog = host.Open(typeId);
        // Moving away from the defaults matters: with default values the test could not tell
        // whether the dialog passed its parameters on.
        MoveEveryPair(*dialog, typeId);
        // The equalizer is moved through one of its own slider widgets. The value 10 lies away
        // from 50, the level that ResetLevels() restores.
        if (typeId == faceton::CGraphicEqFilter::kTypeId)
            dialog->findChild<QSlider*>("slider3")->setValue(10);
        dialog->ProcessButton()->click();
        const std::string destination = host.document->DestinationPath();
        QVERIFY(!destination.empty());
        const std::vector<uint8_t> written = faceton::test::DataBytesOf(destination);
        QVERIFY(!written.empty());
        // File conversion passes its kind parameter as the run's mode; the other types pass -1.
        const int32_t mode = typeId == faceton::CFileConversionFilter::kTypeId
            ? dialog->Params()[faceton::kFileConversionKind]
            : -1;
        QCOMPARE(written, host.ExecuteRunBytes(source, typeId, dialog->Params(), mode));
        // The run must have cleared the busy flag again.
        QVERIFY(!host.state.busy);
    }

    // A control moved while played block 2 waits for the sound card (the filter has begun block 3
    // then) reaches the filter at the start of block 4.
    void previewTakesAControlFromTheNextBlock()
    {
        DialogFixture host;
        const std::string source = host.MakeTestSignal("song.wav", 2, 30000);
        host.OpenDocument(source);
        CFilterDlg* dialog = host.Open(faceton::CLowPassFilter::kTypeId);
        // The first preview, at 5000 throughout, supplies the reference blocks for the second one.
        dialog->PairOf(1)->SetValue(5000);
        emit dialog->PairOf(1)->valueEdited();
        dialog->PreviewButton()->click();
        const std::vector<std::vector<int32_t>> steady = host.player.blocks;
        QVERIFY(steady.size() > 5);

        // The player appends its blocks, so the reference ones must go before the second preview.
        // They were copied into steady above.
        host.player.blocks.clear();
        int32_t paramsSeenAtBlock3 = 0;
        // This handler runs inside the click() below, so the locals it captures by reference are
        // still alive.
        host.player.onBlock = [&](int index) {
            if (index == 2) {
                QLineEdit* edit = dialog->findChild<QLineEdit*>("edit2");
                edit->setText("200");
                // setText() does not emit editingFinished(), so the end of typing is signalled by
                // hand.
                emit edit->editingFinished();
            }
            // Filter() is set only while a preview runs and is null again afterwards, as the last
            // check shows. Field "edit2" belongs to parameter index 1.
            if (index == 3 && dialog->Filter())
                paramsSeenAtBlock3 = dialog->Filter()->GetParams()[1];
        };
        dialog->PreviewButton()->click();
        QCOMPARE(paramsSeenAtBlock3, 200);
        // Equal sizes, together with steady.size() > 5 above, make the accesses up to block 4
        // valid.
        QCOMPARE(host.player.blocks.size(), steady.size());
        // Blocks 0 to 3 were filtered at 5000 in both previews and must be equal. Block 4 is the
        // first one filtered at 200 and must differ.
        for (int block = 0; block <= 3; ++block)
            QCOMPARE(host.player.blocks[block], steady[block]);
        QVERIFY(host.player.blocks[4] != steady[4]);
        QVERIFY(!dialog->Filter());
    }

    void bypassTogglesDuringAPreview()
    {
        DialogFixture host;
        const std::string source = host.MakeTestSignal("song.wav", 2, 30000);
        host.OpenDocument(source);
        CFilterDlg* dialog = host.Open(faceton::CDynamicNoiseFilter::kTypeId);
        bool previewing = false;
        host.player.onBlock = [&](int index) {
            if (index == 1) {
                // The flag is read inside the handler because it is already false again when
                // click() returns.
                previewing = dialog->IsPreviewing();
                dialog->BypassCheck()->click();
            }
        };
        dialog->PreviewButton()->click();
        QVERIFY(previewing);
        QVERIFY(!dialog->IsPreviewing());
        // The source is brought to the player's 24-bit scale, so that bypassed blocks can be
        // compared value by value.
        const std::vector<int32_t> input = SourceValues24(source);
        QVERIFY(host.player.blocks.size() > 4);
        // Bypass is read at every sample: from the next value on the input passes unchanged.
        QVERIFY(host.player.blocks[1] != std::vector<int32_t>(input.begin() + 4096, input.begin() + 8192));
        // A block holds 4096 values, so block 3 covers 12288 to 16383. Block 1, from 4096 to 8191,
        // was already filtered when its handler clicked the check box, which is why it must differ
        // from the input.
        QCOMPARE(host.player.blocks[3], std::vector<int32_t>(input.begin() + 12288, input.begin() + 16384));
        QCOMPARE(host.state.bypass, 1);
    }

    // While a file plays, "&Filtern" stops the player and runs nothing; the next press runs.
    void filternWhilePlayingStopsFirst()
    {
        DialogFixture host;
        host.OpenDocument(host.MakeTestSignal("song.wav", 2, 20000));
        CFilterDlg* dialog = host.Open(faceton::CLowPassFilter::kTypeId);
        // The playing state is set directly; nothing is really playing.
        host.transport = faceton::TransportState::Playing;
        dialog->ProcessButton()->click();
        QCOMPARE(host.player.stops, 1);
        // An empty destination path shows that the first press started no run.
        QVERIFY(host.document->DestinationPath().empty());
        // The test does not touch the transport between the two presses, so this run depends on
        // what the first press left behind.
        dialog->ProcessButton()->click();
        QVERIFY(!faceton::test::DataBytesOf(host.document->DestinationPath()).empty());
    }

    void closingDuringARunCancelsAndKeepsTheDialog()
    {
        DialogFixture host;
        host.OpenDocument(host.MakeTestSignal("song.wav", 2, 30000));
        // QPointer turns null when the dialog is deleted, which lets the test tell a dialog that
        // was kept from one that is gone.
        QPointer<CFilterDlg> dialog = host.Open(faceton::CReverbFilter::kTypeId);
        bool visibleAfterClose = false;
        host.player.onBlock = [&](int index) {
            if (index == 1) {
                dialog->close();
                // The null check comes first, so a dialog deleted inside close() would fail the
                // test instead of crashing it.
                visibleAfterClose = dialog && dialog->isVisible();
            }
        };
        dialog->PreviewButton()->click();
        QVERIFY(visibleAfterClose);
        // After a close at block 1, the cancelled run may deliver at most blocks 0 to 2.
        QVERIFY(host.player.blocks.size() <= 3);
        QVERIFY(dialog);
        // With no run left to cancel, this second close() really closes the dialog, and the
        // deferred deletion then clears the pointer.
        dialog->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
    }

    // Drives the status dialog from a hand-made run state, without a filter run. The range of
    // 400000 bytes at 4 bytes per sample frame gives the count of 100000.
    void statusDialogFigures()
    {
        DialogFixture host;
        faceton::RunState run;
        run.rangeStart = 0;
        run.rangeEnd = 400000;
        run.cursor.position = 0;
        faceton::WaveFormat format;
        format.channels = 2;
        format.samplesPerSec = 44100;
        format.blockAlign = 4;
        format.bitsPerSample = 16;
        faceton::CRunStatus status(run, format, faceton::CImpulseFilter::kTypeId);
        // The run has to point at its status object before a dialog is created on it.
        run.statusDialog = &status;
        CRunStatusDlg dialog(run, &host.mainWindow);
        dialog.FollowRun();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.windowTitle(), QString("Faceton Status"));
        QCOMPARE(dialog.CountText(), QString("100000"));
        QCOMPARE(dialog.PercentText(), QString("0%"));
        QVERIFY(dialog.ClicksShown());
        QCOMPARE(dialog.ClicksPerSecondText(), QString("Clicks/Sec 0"));
        QCOMPARE(dialog.TotalClicksText(), QString("Total clicks: 0"));
        SaveScreenshot(dialog, "CRunStatusDlg");

        // 100000 of 400000 bytes is 25%, or 25000 frames. Ten clicks then give about 17.6 per
        // second, and the fraction is cut off.
        run.cursor.position = 100000;
        run.status.clicks = 10;
        // Tick() is called directly, so the figures do not depend on a timer.
        dialog.Tick();
        QCOMPARE(dialog.PercentText(), QString("25%"));
        QCOMPARE(dialog.Progress(), 25);
        QCOMPARE(dialog.ClicksPerSecondText(), QString("Click/Sec: 17")); // 10 * 44100 / 25001
        QCOMPARE(dialog.TotalClicksText(), QString("Total clicks: 10"));

        dialog.findChild<QPushButton*>("cancel")->click();
        QVERIFY(run.flags.cancel);
        QVERIFY(!dialog.isVisible());
        // Detaches the first status before a second one for another filter type takes its place on
        // the same run.
        run.statusDialog = nullptr;

        faceton::CRunStatus other(run, format, faceton::CDynamicNoiseFilter::kTypeId);
        run.statusDialog = &other;
        CRunStatusDlg plain(run, &host.mainWindow);
        plain.FollowRun();
        // The click figures belong to the impulse filter; the dynamic filter's status must not
        // show them.
        QVERIFY(!plain.ClicksShown());
    }

    void equalizerTakesOneSliderEventPer100ms()
    {
        DialogFixture host;
        auto* dialog = qobject_cast<CGraphicEqDlg*>(host.Open(faceton::CGraphicEqFilter::kTypeId));
        // The manual clock stands still between the calls. The change at 5000 passes, the one at
        // 5060 is held back and leaves 50 in the live parameters, and the one at 5100 passes and
        // carries the held 70 along.
        host.clock.now = 5000;
        dialog->Slider(0)->setValue(20);
        QCOMPARE(host.state.liveParams[0], 20);
        host.clock.Advance(60);
        dialog->Slider(1)->setValue(70);
        QCOMPARE(host.state.liveParams[1], 50);
        host.clock.Advance(40);
        dialog->Slider(2)->setValue(80);
        QCOMPARE(host.state.liveParams[1], 70);
        QCOMPARE(host.state.liveParams[2], 80);
        // The clock has not moved since the last accepted change, so the reset must reach the live
        // parameters regardless of the 100 ms limit.
        dialog->ResetLevels();
        for (int i = 0; i < CGraphicEqDlg::kSliders; ++i)
            QCOMPARE(host.state.liveParams[i], 50);
    }

    void equalizerOverloadLight()
    {
        DialogFixture host;
        host.OpenDocument(host.MakeTestSignal("song.wav", 2, 20000));
        auto* dialog = qobject_cast<CGraphicEqDlg*>(host.Open(faceton::CGraphicEqFilter::kTypeId));
        bool litDuringRun = false;
        host.player.onBlock = [&](int index) {
            if (index == 1) {
                // The clip flag is raised by hand during the run, so the light does not depend on
                // how loud the test signal is.
                host.state.flags.clip = true;
                dialog->CheckOverload();
                litDuringRun = dialog->OverloadLit();
            }
        };
        dialog->PreviewButton()->click();
        QVERIFY(litDuringRun);
        // The light must go out without a further call. The macro keeps events and timers running
        // for up to three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->OverloadLit(), 3000);
        QVERIFY(!host.state.flags.clip);
    }

    void iirDialogIsReconfiguredPerCommand()
    {
        DialogFixture host;
        auto* lowPass = qobject_cast<CIirFilterDlg*>(host.Open(faceton::CLowPassFilter::kTypeId));
        QCOMPARE(lowPass->windowTitle(), QString("Lowpass Filter"));
        QCOMPARE(lowPass->FirstLabel()->text(), QString("Frequenz"));
        // isHidden() reports whether the widget itself was hidden, while isVisible() would also
        // depend on its parents.
        QVERIFY(lowPass->SecondLabel()->isHidden());
        // Without a document the open dialog becomes the notch dialog.
        auto* notch = qobject_cast<CIirFilterDlg*>(host.Open(faceton::CNotchFilter::kTypeId));
        QCOMPARE(notch, lowPass);
        QCOMPARE(notch->windowTitle(), QString("Notch Filter"));
        QCOMPARE(notch->SecondLabel()->text(), QString("Bandbreite (Okt.)"));
        // Numbers are padded on the left to six characters, hence the two spaces before 2.00.
        QCOMPARE(notch->findChild<QLineEdit*>("edit3")->text(), QString("  2.00"));
        QVERIFY(!notch->findChild<QCheckBox*>("check4")->isHidden());
        // With a document another IIR filter gets a dialog of its own.
        host.OpenDocument(host.MakeTestSignal("song.wav", 1, 5000));
        auto* highPass = qobject_cast<CIirFilterDlg*>(host.Open(faceton::CHighPassFilter::kTypeId));
        QVERIFY(highPass != notch);
        QVERIFY(notch->isMinimized() || notch->windowState() & Qt::WindowMinimized);
        QCOMPARE(highPass->windowTitle(), QString("Highpass Filter"));
    }

    void fileConversionKinds()
    {
        DialogFixture host;
        auto* dialog = qobject_cast<CFileConversionDlg*>(host.Open(faceton::CFileConversionFilter::kTypeId));
        // The index of the choice is not the stored kind: choice 0 stores 2 in parameter 3, and
        // choice 1 stores 4.
        dialog->ChooseKind(0);
        QCOMPARE(dialog->Params()[3], 2);
        QCOMPARE(dialog->Params()[0], -60);
        // Parameter 0 is held in tenths, so -60 is shown as -6.00.
        QCOMPARE(dialog->findChild<QLineEdit*>("edit1")->text(), QString(" -6.00"));
        dialog->ChooseKind(1);
        QCOMPARE(dialog->Params()[0], 0);
        QVERIFY(dialog->findChild<QLineEdit*>("edit2")->isHidden());
        QVERIFY(!dialog->findChild<QLineEdit*>("edit1")->isHidden());
        QCOMPARE(host.state.liveParams[3], 4);
    }

    void speedCurveEndPointsFollowTheDrag()
    {
        DialogFixture host;
        auto* dialog = qobject_cast<CSpeedDlg*>(host.Open(faceton::CSpeedFilter::kTypeId));
        CCurveGraph* graph = dialog->Graph();
        // The size must be fixed before PixelX() and PixelY() are used, since they map values to
        // pixels of the widget.
        graph->resize(500, 300);
        const QPoint first(graph->PixelX(0), graph->PixelY(0));
        // The first Drag() takes hold of the end point from two pixels beside it, and the second
        // one moves it.
        QVERIFY(graph->Drag(Qt::LeftButton, first.x() + 2, first.y()));
        QVERIFY(graph->Drag(Qt::LeftButton, first.x() + 2, graph->PixelY(5000)));
        graph->EndDrag();
        // The value comes from a pixel position on a graph 300 pixels high, so it only needs to be
        // near 5000. The number field and the live parameters must match it exactly.
        QVERIFY(std::abs(dialog->Params()[0] - 5000) < 100);
        QCOMPARE(dialog->PairOf(0)->Value(), dialog->Params()[0]);
        QCOMPARE(host.state.liveParams[0], dialog->Params()[0]);
    }

    void markSilenceSetsMarkersInTheSourcePanel()
    {
        DialogFixture host;
        std::vector<int32_t> values;
        // Four times one second of tone followed by one second of zeros, in mono at 44100 samples
        // per second.
        for (int part = 0; part < 4; ++part) {
            for (int i = 0; i < 44100; ++i)
                values.push_back(static_cast<int32_t>(12000 * std::sin(i * 0.05)));
            values.insert(values.end(), 44100, 0);
        }
        host.OpenDocument(host.MakeWave("gaps.wav", {1, 16, 44100}, values));
        faceton::CWaveDisplay& source = host.document->View().Panel(faceton::PanelId::Source);
        // This marker makes the dialog ask its question. After the Yes it must be gone, or the
        // count below would be 4.
        source.AddMarker(400);
        CMarkSilenceDlg dialog(host, &host.mainWindow);
        QCOMPARE(dialog.Threshold()->Value(), -40);
        QCOMPARE(dialog.Interval()->Value(), 30);
        SaveScreenshot(dialog, "CMarkSilenceDlg");
        dialog.Interval()->SetValue(5);
        host.prompter.answers = {faceton::MsgAnswer::Yes};
        dialog.Mark();
        QCOMPARE(host.prompter.messages.front().text,
            std::string("Diese Datei enthält bereits Marker. Wollen Sie alle existierenden Marker entfernen, "
                        "bevor Sie fortfahren?"));
        // Three silences end in sound; the last one runs to the end and gets no marker.
        QCOMPARE(source.MarkerCount(), 3);
        // Positions are bytes at two per sample: the first silence covers samples 44100 to 88200,
        // which is bytes 88200 to 176400.
        QVERIFY(source.MarkerPosition(0) > 2 * 44100 && source.MarkerPosition(0) < 4 * 44100);
        QCOMPARE(host.settings.GetProfileInt("MarkSilence", "Length", 0), 5);
    }
};

// Its constructor runs during static initialisation, so the class is in the list before main()
// reads it.
static RegisterTest<TestFilterDialogs> registerFilterDialogs;

#include "TestFilterDialogs.moc"
