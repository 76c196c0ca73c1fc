#pragma once
// The entry points the main window calls to open the filter dialogs, and what the dialogs need of
// the main window in return.

#include <QWidget>

namespace faceton {
class CKavixDoc;
struct RunContext;
} // namespace faceton

class FilterDialogHost { // implemented by the main window
public:
    virtual ~FilterDialogHost() = default;
    virtual faceton::CKavixDoc* ActiveDocument() = 0; // nullptr without a document
    // Services, RunState, transport and player of a run; called with nullptr too (no document),
    // for the process-wide records the dialogs push their controls into.
    virtual faceton::RunContext& RunContextFor(faceton::CKavixDoc*) = 0;
    virtual QWidget* DialogParent() = 0;
};

// Opens (or raises) the modeless dialog of the filter menu command `typeId` (the filter type id;
// the shared "Filter" dialog of the IIR filters is reconfigured per type). Type 27 opens the modal
// "Stille finden und markieren" dialog.
void OpenFilterDialog(int typeId, FilterDialogHost& host);

// "Stille finden und markieren": modal; returns when it is closed.
void ShowMarkSilenceDialog(FilterDialogHost& host);

// The open modeless filter dialog of typeId, or nullptr (tests and the window's own checks).
QWidget* OpenFilterDialogOf(int typeId);
// Closes every open filter dialog (program exit); runs in progress are cancelled first.
void CloseFilterDialogs();
