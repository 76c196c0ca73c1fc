#pragma once
// What a filter run needs of the active document and its view: the source and its selection,
// the destination, the sync mode, and the notifications after a run.

#include <cstdint>
#include <string>

namespace faceton {

class RunDocument {
public:
    virtual ~RunDocument() = default;

    // The view's copy of the source path.
    virtual std::string SourcePath() const = 0;
    // The source panel's selection in data bytes; an end of 0 means to the end of the data.
    virtual uint32_t SelectionStart() const = 0;
    virtual uint32_t SelectionEnd() const = 0;
    // 1 or 2.
    virtual int SourceChannels() const = 0;

    // Empty while the document has no destination.
    virtual std::string DestinationPath() const = 0;
    virtual void SetDestinationPath(const std::string& path) = 0;
    virtual bool DestinationIsTemp() const = 0;
    virtual void SetDestinationIsTemp(bool isTemp) = 0;
    virtual bool SyncMode() const = 0;
    virtual void SetModified(bool modified) = 0;

    virtual void ActivateDestinationPanel() = 0;
    // The 80 ms play-cursor timer of the view; it stops itself when nothing plays.
    virtual void StartPlayCursorTimer() = 0;
    // After a run that wrote the destination file: the destination panel's envelope for the
    // data bytes [start, end) (end 0: to the end of the file), then the views reload.
    virtual void RebuildPeakFile(uint32_t start, uint32_t end) = 0;
    virtual void UpdateAllViews() = 0;
};

} // namespace faceton
