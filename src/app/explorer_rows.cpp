/*
 * Turns rows of the file list back into entries that can be recovered or opened. The displayed
 * texts are the link: column 5 holds the id, column 1 the type, column 0 the name and column 2 the
 * size, so a change of column order must be matched here. Selected rows go through ChosenListRows
 * into a recovery selection, while a single row goes through FileRowTarget to be opened.
 */
#include "app/explorer_rows.h"

#include <cerrno>
#include <cstdlib>

#include "app/surface_questions.h"
#include "recovery/open_file.h"

namespace vesker {

namespace {

// Lenient: reads the leading digits and ignores what follows, and text without a number gives 0.
uint64_t ParseDecimal(const std::string& text)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : static_cast<uint64_t>(v);
}

} // namespace

std::vector<ChosenEntry> ChosenListRows(DialogSurface& surface)
{
    std::vector<ChosenEntry> chosen;
    for (int row : surface.SelectedListRows()) {
        const std::string type = surface.ListRowText(row, 1);
        const std::string idText = surface.ListRowText(row, 5);
        char* end = nullptr;
        // strtoull sets errno on overflow but never clears it, so an old value would reject a good
        // row.
        errno = 0;
        const unsigned long long id = std::strtoull(idText.c_str(), &end, 10);
        // The whole text must be a number that fits 32 bits; "12x" or an empty id skips the row.
        if (idText.empty() || errno != 0 || (end && *end != '\0') || id > 0xFFFFFFFFull)
            continue;
        ChosenEntry entry;
        // Matches the ending of the type text; the length test keeps size() - 6 from wrapping
        // around on shorter texts.
        entry.Folder = type.size() >= 6 && type.compare(type.size() - 6, 6, "Folder") == 0;
        entry.Id = static_cast<uint32_t>(id);
        if (!entry.Folder)
            entry.Name = surface.ListRowText(row, 0);
        chosen.push_back(std::move(entry));
    }
    return chosen;
}

RecoverySelection SelectionFromListRows(const ScanSession& session, DialogSurface& surface)
{
    return SelectionFromChosen(session, ChosenListRows(surface));
}

OpenFileTarget FileRowTarget(const ScanSession& session, DialogSurface& surface, int row)
{
    OpenFileTarget target;
    target.Id = ParseDecimal(surface.ListRowText(row, 5));
    // On other file systems the target carries the id alone.
    if (session.Volume.FsType == kFsNtfs) {
        target.Name = surface.ListRowText(row, 0);
        target.Size = ParseDecimal(surface.ListRowText(row, 2));
    }
    return target;
}

void OpenFileRow(ScanSession& session, DialogSurface& surface, int row)
{
    // The private folder comes first: without it the row is not even read.
    if (OpenTempFolder(session).empty()) {
        ShowMessage(session, surface, kMessageError, kOpenFolderFailed);
        return;
    }
    const OpenFileTarget target = FileRowTarget(session, surface, row);
    SurfaceQuestions questions(session, surface);
    SurfaceChooser chooser(surface);
    if (const EngineError error = OpenVolumeFile(session, questions, chooser, target))
        ShowMessage(session, surface, kMessageError, error.Message);
}

} // namespace vesker
