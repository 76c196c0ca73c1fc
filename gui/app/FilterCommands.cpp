#include "gui/app/FilterCommands.h"

CFilterCommands::CFilterCommands(
    faceton::RunContext& runs, std::function<faceton::CKavixDoc*()> activeDocument, QWidget* parent)
    : runs_(runs), activeDocument_(std::move(activeDocument)), parent_(parent)
{
}

namespace {

// The filter type ids of the shared IIR dialog: low pass, band pass, high pass, notch.
constexpr int kIirTypes[] = {19, 11, 12, 13};

bool IsIirType(int typeId)
{
    for (int iir : kIirTypes)
        if (iir == typeId)
            return true;
    return false;
}

} // namespace

void CFilterCommands::Open(int typeId) { OpenFilterDialog(typeId, *this); }

bool CFilterCommands::IsOpen(int typeId)
{
    if (!IsIirType(typeId))
        return OpenFilterDialogOf(typeId) != nullptr;
    for (int iir : kIirTypes)
        if (OpenFilterDialogOf(iir))
            return true;
    return false;
}

void CFilterCommands::CloseAll() { CloseFilterDialogs(); }
