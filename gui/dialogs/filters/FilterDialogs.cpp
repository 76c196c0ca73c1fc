/*
 * Creates filter dialogs on demand and keeps track of the open modeless ones by filter type. A
 * request first looks for an open dialog and raises it; otherwise a new one is made, registered,
 * placed and shown. The IIR types take a path of their own, because one dialog class serves them
 * all. Entries are removed when their dialog is destroyed, and the guarded pointers read as null
 * once it is gone.
 */
#include "gui/dialogs/filters/FilterDialogs.h"

#include <QPointer>

#include <map>

#include "gui/dialogs/filters/CContinuousNoiseDlg.h"
#include "gui/dialogs/filters/CDeclickDlg.h"
#include "gui/dialogs/filters/CDehumDlg.h"
#include "gui/dialogs/filters/CDenoiseDlg.h"
#include "gui/dialogs/filters/CDynamicNoiseDlg.h"
#include "gui/dialogs/filters/CFileConversionDlg.h"
#include "gui/dialogs/filters/CGraphicEqDlg.h"
#include "gui/dialogs/filters/CHarmonicRejectDlg.h"
#include "gui/dialogs/filters/CIirFilterDlg.h"
#include "gui/dialogs/filters/CImpulseFilterDlg.h"
#include "gui/dialogs/filters/CMarkSilenceDlg.h"
#include "gui/dialogs/filters/CReverbDlg.h"
#include "gui/dialogs/filters/CSpeedDlg.h"
#include "gui/dialogs/filters/FilterTypeIds.h"

namespace {

// At most one dialog of each kind; the shared IIR dialog may stand once per IIR filter type.
std::map<int, QPointer<CFilterDlg>>& OpenDialogs()
{
    static std::map<int, QPointer<CFilterDlg>> dialogs;
    return dialogs;
}

// Returns nullptr for a type without a modeless dialog; ShowNew then leaves before anything is
// registered.
CFilterDlg* MakeDialog(int typeId, FilterDialogHost& host, QWidget* parent)
{
    using namespace filter_type;
    switch (typeId) {
    case kImpulse:
        return new CImpulseFilterDlg(host, parent);
    case kHarmonicReject:
        return new CHarmonicRejectDlg(host, parent);
    case kDynamicNoise:
        return new CDynamicNoiseDlg(host, parent);
    case kDehum:
        return new CDehumDlg(host, parent);
    case kContinuousNoise:
        return new CContinuousNoiseDlg(host, parent);
    case kDenoise:
        return new CDenoiseDlg(host, parent);
    case kLowPass:
    case kHighPass:
    case kBandPass:
    case kNotch:
        return new CIirFilterDlg(host, typeId, parent);
    case kGraphicEq:
        return new CGraphicEqDlg(host, parent);
    case kReverb:
        return new CReverbDlg(host, parent);
    case kSpeed:
        return new CSpeedDlg(host, parent);
    case kFileConversion:
        return new CFileConversionDlg(host, parent);
    case kDeclick:
        return new CDeclickDlg(host, parent);
    default:
        return nullptr;
    }
}

void Raise(QWidget* dialog)
{
    // show() leaves a minimised window minimised, so it is restored first.
    if (dialog->isMinimized())
        dialog->showNormal();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void ShowNew(int typeId, FilterDialogHost& host)
{
    QWidget* parent = host.DialogParent();
    CFilterDlg* dialog = MakeDialog(typeId, host, parent);
    if (!dialog)
        return;
    OpenDialogs()[typeId] = dialog;
    // The type is captured by value, as the handler runs long after this function has returned.
    QObject::connect(dialog, &QObject::destroyed, [typeId] { OpenDialogs().erase(typeId); });
    // Sized before placing, because centring uses the dialog's rectangle. With the parent centred
    // on (500, 400) and a dialog of 301 by 201, the corner goes to (350, 300). A remembered
    // position takes precedence; with neither, placement is left to the window system.
    dialog->adjustSize();
    if (const std::optional<QPoint> last = CFilterDlg::LastPosition(typeId))
        dialog->move(*last);
    else if (parent)
        dialog->move(parent->geometry().center() - dialog->rect().center());
    Raise(dialog);
}

// The IIR filters share one dialog: without a document the open one is reconfigured; with one, a
// dialog of another IIR filter steps aside (minimised) for a new one.
void OpenIirDialog(int typeId, FilterDialogHost& host)
{
    auto& open = OpenDialogs();
    // count() comes first because operator[] would insert an empty entry for a type that was never
    // opened.
    if (open.count(typeId) && open[typeId]) {
        Raise(open[typeId]);
        return;
    }
    for (auto& [otherType, dialog] : open) {
        if (!dialog || !filter_type::IsIir(otherType))
            continue;
        if (!host.ActiveDocument()) {
            auto* iir = static_cast<CIirFilterDlg*>(dialog.data());
            // Copied before the erase, which destroys the map entry that dialog refers to. The
            // loop is left right after the change, so its invalid iterator is not used again.
            QPointer<CFilterDlg> moved = dialog;
            open.erase(otherType);
            iir->Configure(typeId);
            open[typeId] = moved;
            // The old handler would erase the entry of the former type, which may belong to
            // another dialog by the time this one is destroyed.
            QObject::disconnect(iir, &QObject::destroyed, nullptr, nullptr);
            QObject::connect(iir, &QObject::destroyed, [typeId] { OpenDialogs().erase(typeId); });
            Raise(iir);
            return;
        }
        // The loop goes on, so every other open IIR dialog is minimised before the new one
        // appears.
        dialog->showMinimized();
    }
    ShowNew(typeId, host);
}

} // namespace

void OpenFilterDialog(int typeId, FilterDialogHost& host)
{
    if (typeId == filter_type::kMarkSilence) {
        ShowMarkSilenceDialog(host);
        return;
    }
    if (filter_type::IsIir(typeId)) {
        OpenIirDialog(typeId, host);
        return;
    }
    auto& open = OpenDialogs();
    if (open.count(typeId) && open[typeId]) {
        Raise(open[typeId]);
        return;
    }
    ShowNew(typeId, host);
}

void ShowMarkSilenceDialog(FilterDialogHost& host)
{
    // Lives on the stack and never enters the map, so neither OpenFilterDialogOf nor
    // CloseFilterDialogs knows of it.
    CMarkSilenceDlg dialog(host, host.DialogParent());
    dialog.exec();
}

QWidget* OpenFilterDialogOf(int typeId)
{
    const auto& open = OpenDialogs();
    // find() keeps the query from adding an entry; one whose dialog is already gone also yields
    // nullptr.
    const auto found = open.find(typeId);
    return found != open.end() ? found->second.data() : nullptr;
}

void CloseFilterDialogs()
{
    // Works on a copy, because a dialog destroyed on closing erases its entry from the real map
    // and would upset the iteration. The copied pointers still turn null with their dialogs, hence
    // the test.
    const auto open = OpenDialogs();
    for (const auto& [typeId, dialog] : open)
        if (dialog)
            dialog->close();
}
