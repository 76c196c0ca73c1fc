#include "gui/view/WaveView.h"

WaveView::WaveView(faceton::Services& services, faceton::CKavixDoc& document, QWidget* parent)
    : QWidget(parent), model_(services, document)
{
}
