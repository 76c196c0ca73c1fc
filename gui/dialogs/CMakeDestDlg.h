#pragma once
// The save dialog of "Ziel zur Quelle machen": a save-file dialog extended by the check box
// "Original Quelldatei löschen".

#include <optional>

#include "core/doc/DocumentHost.h"
#include "core/platform/Prompter.h"

class QWidget;

// Nothing on Cancel.
std::optional<faceton::MakeDestinationChoice> RunMakeDestDlg(
    const faceton::FileDialogRequest& request, QWidget* parent);
