/*
 * Runs the program's messages, file choices and text questions as modal Qt dialogs and hands the
 * results back in the core's own types. Small switch functions map icons, buttons and answers to
 * Qt and back. Both file dialog methods set their modes first and then share PrepareDialog, which
 * gets the name filters from ConvertFileFilter and the opening folder and name from
 * DialogStartPath. Each method blocks in exec() until the user is done; a cancelled file or text
 * dialog gives an empty list or no value.
 */
#include "gui/app/QtPrompter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

using faceton::MsgAnswer;
using faceton::MsgButtons;
using faceton::MsgIcon;

namespace {

// The switches here have no default label, so a compiler that checks enum switches can point out a
// new enumerator without a case. None, and a value outside the enumeration, end at NoIcon.
QMessageBox::Icon ToQtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// OK alone is the fallback, so a box has at least one button to close it with.
QMessageBox::StandardButtons ToQtButtons(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton ToQtButton(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::Cancel: return QMessageBox::Cancel;
    case MsgAnswer::Yes: return QMessageBox::Yes;
    case MsgAnswer::No: return QMessageBox::No;
    case MsgAnswer::Ok: break;
    }
    return QMessageBox::Ok;
}

// Closing the box with Escape or its close button answers Cancel where there is one, else No,
// else OK: never the destructive Yes.
MsgAnswer EscapeAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OkCancel:
    case MsgButtons::YesNoCancel: return MsgAnswer::Cancel;
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::Ok: break;
    }
    return MsgAnswer::Ok;
}

// Translates what exec() returned. A number that is none of the four buttons counts as closing the
// box, so it gets the same answer as Escape.
MsgAnswer FromQtButton(int button, MsgButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return MsgAnswer::Ok;
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: break;
    }
    return EscapeAnswer(buttons);
}

// The default button must be one the box has; otherwise the first button is the default.
QMessageBox::StandardButton DefaultButton(const faceton::MessageRequest& request)
{
    const QMessageBox::StandardButton wanted = ToQtButton(request.defaultAnswer);
    // The button set is a bit mask, so the test asks whether the wanted button is in it. A YesNo
    // box with Ok as default answer has no Ok bit and falls through to Yes below.
    if (ToQtButtons(request.buttons) & wanted)
        return wanted;
    return request.buttons == MsgButtons::Ok || request.buttons == MsgButtons::OkCancel ? QMessageBox::Ok
                                                                                        : QMessageBox::Yes;
}

QString DefaultSuffix(const faceton::FileDialogRequest& request)
{
    return QString::fromStdString(request.defaultExtension);
}

} // namespace

QStringList ConvertFileFilter(const std::string& filter)
{
    // Pairs of description and pattern list separated by "|", ended by "||". Qt takes the
    // patterns from the description's parentheses, so each pair becomes "Description (patterns)"
    // with the platform's "*" for "*.*".
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList result;
    // A pair needs both parts, so a last description without patterns is dropped. The example in
    // the header splits into six parts, the last two empty: i = 0 and i = 2 give a filter each,
    // and at i = 4 the empty description ends the loop. An empty filter gives one part and so an
    // empty list.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        // Qt separates patterns by spaces: "*.wav;*.mp3" becomes "*.wav *.mp3".
        patterns.replace(';', ' ');
        patterns.replace("*.*", "*");
        QString description = parts[i];
        // Patterns already named in the description are cut off, or they would appear twice: "All
        // files (*.*)" shrinks to "All files" and comes out as "All files (*)".
        const int open = description.indexOf('(');
        if (open >= 0)
            description = description.left(open).trimmed();
        // Both texts go into one arg call, which replaces the markers in a single pass; a "%2"
        // inside a description is therefore not taken for a marker.
        result << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return result;
}

// An empty name gives the current folder, an absolute name stays as it is, and a relative one is
// joined to the current folder. The result can thus be a folder or a file, which PrepareDialog
// tells apart.
QString DialogStartPath(const std::string& initialName)
{
    const QString name = QString::fromStdString(initialName);
    if (name.isEmpty())
        return QDir::currentPath();
    if (QFileInfo(name).isAbsolute())
        return name;
    return QDir::current().filePath(name);
}

MsgAnswer QtPrompter::Message(const faceton::MessageRequest& request)
{
    const QString caption = request.caption.empty() ? QString(kProgramTitle) : QString::fromStdString(request.caption);
    QMessageBox box(ToQtIcon(request.icon), caption, QString::fromStdString(request.text),
        ToQtButtons(request.buttons), parent_);
    box.setDefaultButton(DefaultButton(request));
    // EscapeAnswer picks a button that the same set contains, so closing the box comes back from
    // exec() as an ordinary button.
    box.setEscapeButton(ToQtButton(EscapeAnswer(request.buttons)));
    return FromQtButton(box.exec(), request.buttons);
}

namespace {

// Applies the settings that opening and saving have in common. The callers have set accept mode
// and file mode before.
void PrepareDialog(QFileDialog& dialog, const faceton::FileDialogRequest& request)
{
    const QStringList filters = ConvertFileFilter(request.filter);
    // Without a usable filter Qt keeps its own default.
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(DefaultSuffix(request));
    // Qt's option is the negative of the request's flag, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    const QString start = DialogStartPath(request.initialName);
    // An existing folder is opened with no name filled in. Any other path, also one that does not
    // exist, is taken as a file: "/a/b.wav" opens "/a" with "b.wav" selected.
    if (QFileInfo(start).isDir())
        dialog.setDirectory(start);
    else {
        dialog.setDirectory(QFileInfo(start).absolutePath());
        dialog.selectFile(QFileInfo(start).fileName());
    }
    if (!request.okText.empty())
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.okText));
}

} // namespace

// Multiple selection is tested first and takes existing files only, whatever mustExist says. The
// result is empty after Cancel, so callers need no separate flag.
std::vector<std::string> QtPrompter::AskOpenFileNames(const faceton::FileDialogRequest& request)
{
    QFileDialog dialog(parent_, QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that need not exist yet (a playlist to be made) is taken as typed.
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
            : request.mustExist            ? QFileDialog::ExistingFile
                                           : QFileDialog::AnyFile);
    PrepareDialog(dialog, request);
    std::vector<std::string> chosen;
    if (dialog.exec() != QDialog::Accepted)
        return chosen;
    for (const QString& file : dialog.selectedFiles())
        chosen.push_back(file.toStdString());
    return chosen;
}

std::optional<std::string> QtPrompter::AskSaveFileName(const faceton::FileDialogRequest& request)
{
    QFileDialog dialog(parent_, QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    PrepareDialog(dialog, request);
    // The result is looked at only after an accepted dialog, and first() needs a list that is not
    // empty.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

// Empty text confirmed with OK is a value of its own, distinct from the missing value after
// Cancel.
std::optional<std::string> QtPrompter::AskText(const faceton::TextRequest& request)
{
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(request.caption.empty() ? QString(kProgramTitle) : QString::fromStdString(request.caption));
    dialog.setLabelText(QString::fromStdString(request.label));
    dialog.setTextValue(QString::fromStdString(request.initial));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QString text = dialog.textValue();
    // The limit counts UTF-16 units and is applied before the conversion to UTF-8, so the returned
    // string can have more bytes than maxLength: "ä" is one unit but two bytes. Zero or less means
    // no limit.
    if (request.maxLength > 0)
        text.truncate(request.maxLength);
    return text.toStdString();
}
