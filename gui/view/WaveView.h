#pragma once
// The document window's client: the waveform view model CImpluse with its two panels drawn
// one above the other.

#include <QWidget>

#include "core/doc/CImpluse.h"

namespace faceton {
class CKavixDoc;
struct Services;
}  // namespace faceton

class WaveView : public QWidget {
    Q_OBJECT
public:
    WaveView(faceton::Services& services, faceton::CKavixDoc& document, QWidget* parent = nullptr);

    faceton::CImpluse& Model() { return model_; }

private:
    faceton::CImpluse model_;
};
