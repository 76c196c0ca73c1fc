#pragma once
// The filter commands of the menus and the filter bar, and what the filter dialogs need of the
// main window: the active document, the records of a run and the dialogs' parent.
// WIRING POINT (dialogs): the filter dialogs are built alongside this window; while their
// entry points (gui/dialogs/filters/FilterDialogs.h) are absent the commands stay disabled.

#include <functional>

#if __has_include("gui/dialogs/filters/FilterDialogs.h")
#include "gui/dialogs/filters/FilterDialogs.h"
#define FACETON_HAS_FILTER_DIALOGS 1
#else
class FilterDialogHost {
public:
    virtual ~FilterDialogHost() = default;
};
#endif

class QWidget;
namespace faceton {
class CKavixDoc;
struct RunContext;
} // namespace faceton

class CFilterCommands : public FilterDialogHost {
public:
    CFilterCommands(faceton::RunContext& runs, std::function<faceton::CKavixDoc*()> activeDocument, QWidget* parent);

    // Whether the filter dialogs exist in this program.
    static bool Available();
    // Opens or raises the dialog of a filter type (27: "Stille finden und markieren").
    void Open(int typeId);
    // Whether a dialog of the type is open; the four IIR filters share one.
    static bool IsOpen(int typeId);
    // Program exit: every filter dialog closes, a run is cancelled first.
    static void CloseAll();

#ifdef FACETON_HAS_FILTER_DIALOGS
    faceton::CKavixDoc* ActiveDocument() override { return activeDocument_(); }
    faceton::RunContext& RunContextFor(faceton::CKavixDoc*) override { return runs_; }
    QWidget* DialogParent() override { return parent_; }
#endif

private:
    faceton::RunContext& runs_;
    std::function<faceton::CKavixDoc*()> activeDocument_;
    QWidget* parent_;
};
