#pragma once
// The filter commands of the menus and the filter bar, and what the filter dialogs need of the
// main window: the active document, the records of a run and the dialogs' parent.

#include <functional>

#include "gui/dialogs/filters/FilterDialogs.h"

class QWidget;
namespace faceton {
class CKavixDoc;
struct RunContext;
} // namespace faceton

class CFilterCommands : public FilterDialogHost {
public:
    CFilterCommands(faceton::RunContext& runs, std::function<faceton::CKavixDoc*()> activeDocument, QWidget* parent);

    // Opens or raises the dialog of a filter type (27: "Stille finden und markieren").
    void Open(int typeId);
    // Whether a dialog of the type is open; the four IIR filters share one.
    static bool IsOpen(int typeId);
    // Program exit: every filter dialog closes, a run is cancelled first.
    static void CloseAll();

    faceton::CKavixDoc* ActiveDocument() override { return activeDocument_(); }
    faceton::RunContext& RunContextFor(faceton::CKavixDoc*) override { return runs_; }
    QWidget* DialogParent() override { return parent_; }

private:
    faceton::RunContext& runs_;
    std::function<faceton::CKavixDoc*()> activeDocument_;
    QWidget* parent_;
};
