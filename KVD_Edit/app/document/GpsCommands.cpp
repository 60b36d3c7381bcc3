#include "KVD_Edit/app/document/GpsCommands.h"

#include "KVD3/KVDXmlFile.h"
#include "KVD_Edit/GPSINFO/GPSDataSample.h"
#include "KVD_Edit/GPSINFO/GPSInfo.h"
#include "KVD_Edit/app/grid/GridRowBuilder.h"
#include "KVD_Edit/app/lines/LineImporter.h"
#include "KVD_Edit/app/lines/NamedChild.h"
#include "KVD_Edit/app/shell/BusyIndicator.h"
#include "KVD_Edit/app/shell/Helpers.h"
#include "Tamsel/LinePair.h"
#include "Tamsel/LinePath.h"
#include "Tamsel/Tamsel.h"
#include "orq_utils/FileSystemName.h"
#include "orq_utils/MessageSink.h"
#include "orq_utils/PathName.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/FolderListing.h"
#include "orq_utils/storage/ReplacementLock.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

using ORQ::CStr;

namespace {

int8_t &StatusOf(SGridInfo &row, int kind) {
    return kind == DFK_GPS ? row.gpsStatus : row.topoStatus;
}

const std::string &FileNameOf(const SGridInfo &row, int kind) {
    return kind == DFK_GPS ? row.gpsFileName : row.topoFileName;
}

std::string &FileNameOf(SGridInfo &row, int kind) {
    return kind == DFK_GPS ? row.gpsFileName : row.topoFileName;
}

bool Exists(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool EqualNoCase(const std::string &a, const std::string &b) {
    return CStr::CompareNoCase(a, b) == 0;
}

void ShowText(const std::string &text) {
    ORQ::ShowMessage(text, ORQ::MB_OK);
}

// The attribute's value, "" when the element has none.
std::string Attribute(ORQ::CKVDXmlFile *file, const char *name) {
    CStr value = name;
    return file->GetNodeAttribute(value) ? std::string(value) : std::string();
}

// The file's base name: after the last "\" (or "/"), before the last ".".
std::string BaseName(const std::string &fileName) {
    const size_t slash = fileName.find_last_of("\\/");
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The folder part of a stored name (".\sub\LINE.GPS" -> "sub"); "" when the file lies in the
// project folder itself.
std::string DirPath(const std::string &fileName) {
    if (std::count(fileName.begin(), fileName.end(), '\\') < 2)
        return std::string();
    const std::string folder = fileName.substr(0, fileName.find_last_of('\\'));
    return folder.size() > 2 ? folder.substr(2) : std::string();
}

CStr Fixed(int decimals, double value) {
    CStr text;
    text.Format("%.*f", decimals, value);
    return text;
}

// Appends the entry of a kind from the row under the current "Line" (the cursor comes back).
void AppendEntry(ORQ::CKVDXmlFile *file, const SGridInfo &row, int kind) {
    const std::string &fileName = FileNameOf(row, kind);
    file->AppendChildNode("DataFile");
    file->SetNodeAttribute("name", BaseName(fileName));
    file->SetNodeAttribute("seq", "1");
    file->SetNodeAttribute("ext", DataKindExtension(kind));
    file->AppendChildNode("FileType");
    file->SetNodeAttribute("UID", DataKindFileTypeUid(kind));
    file->GotoParentNode();
    file->AppendChildNode("FileDirPath");
    const std::string dir = DirPath(fileName);
    if (!dir.empty())
        file->SetNodeText(dir);
    file->GotoParentNode();

    // The project reads positions in metres or feet only: any other unit goes as metres.
    const ORQ::EUnitType unit = row.unit;
    const ORQ::EUnitType positionUnit = unit == ORQ::UNIT_FT ? ORQ::UNIT_FT : ORQ::UNIT_M;
    auto position = [&](double v) {
        return unit == positionUnit || !ORQ::CMeasure::IsDistanceUnit(unit)
                   ? v
                   : ORQ::CMeasure::ConvertTo(v, unit, positionUnit);
    };
    const double start[2] = {row.reversed ? row.xMax : row.xMin,
                             row.reversed ? row.yMax : row.yMin};
    const double end[2] = {row.reversed ? row.xMin : row.xMax, row.reversed ? row.yMin : row.yMax};
    for (int k = 0; k < 2; ++k) {
        const double *p = k == 0 ? start : end;
        file->AppendChildNode("Position");
        file->SetNodeAttribute("X", Fixed(3, position(p[0])));
        file->SetNodeAttribute("Y", Fixed(3, position(p[1])));
        file->SetNodeAttribute("Z", "NA");
        file->SetNodeAttribute("units", ORQ::CMeasure::UnitToString(positionUnit));
        file->SetNodeAttribute("normalized_file_pos", k == 0 ? "0.0" : "1.0");
        file->GotoParentNode();
    }

    const bool xLine = row.orientation == 2;
    file->AppendChildNode("Odometer");
    file->SetNodeAttribute("start", Fixed(row.decimals, xLine ? row.xMin : row.yMin));
    file->SetNodeAttribute("end", Fixed(row.decimals, xLine ? row.xMax : row.yMax));
    file->SetNodeAttribute("step", Fixed(6, row.step));
    file->SetNodeAttribute("units", ORQ::CMeasure::UnitToString(unit));
    file->GotoParentNode();
    file->GotoParentNode(); // the line
}

void RestoreCursor(ORQ::CKVDXmlFile *file) {
    file->GotoTopPosition();
    file->PopPosition();
}

// Whether a line's header says that values of the kind lie in its trace headers: positions
// (GPS type 3) or a topography range.
bool HeaderHoldsKind(const ORQ::STamsel &hd, int kind) {
    if (kind == DFK_GPS)
        return hd.m_gpsType == GPS_LATLONG;
    return hd.m_elevation.x != 0 || hd.m_elevation.y != 0;
}

} // namespace

// ---- paths ----------------------------------------------------------------------------------

std::string CGpsCommands::RowFileBase(const SGridInfo &row) {
    std::string name = row.dataFileName;
    const std::string mark = " (+)";
    if (name.size() >= mark.size() &&
        name.compare(name.size() - mark.size(), mark.size(), mark) == 0)
        name.erase(name.size() - mark.size());
    name = name.size() > 2 ? name.substr(2) : std::string();
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of("\\/");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name;
}

std::string CGpsCommands::ProjectFolder(ORQ::CKVDXmlFile *file) {
    const std::string path = file ? std::string(file->GetFilePathName()) : std::string();
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// ---- the project file's entries -------------------------------------------------------------

CLineNodes::CLineNodes(ORQ::CKVDXmlFile *file) : m_file(file) {
    if (!file || !file->PushPosition())
        return;
    if (file->GotoRootNode() && file->GotoChildNode("Data", 0)) {
        SSet &free = m_sets[std::string()];
        free.found = true;
        AddLines(free);
        if (file->GotoChildNode("LineSet", 0)) {
            do {
                SSet &set = m_sets[Attribute(file, "name")];
                // A name that two sets carry stands for neither: its lines are left to the
                // walk, which tells that it cannot pick one.
                if (set.found) {
                    set.shared = true;
                    continue;
                }
                set.found = true;
                AddLines(set);
            } while (file->GotoNextSibling("LineSet"));
        }
    }
    RestoreCursor(file);
}

const std::shared_ptr<const CLineFileNames> &CLineNodes::FileNames() const {
    if (!m_fileNames)
        m_fileNames = std::make_shared<CLineFileNames>(CLineFileNames::FromProject(m_file));
    return m_fileNames;
}

CLineNodes::~CLineNodes() {
    if (m_file)
        for (void *handle : m_handles)
            m_file->ReleaseNodeHandle(handle);
}

void CLineNodes::AddLines(SSet &set) {
    if (!m_file->GotoChildNode("Line", 0))
        return;
    do {
        BusyTick();
        const auto entry = set.lines.try_emplace(Attribute(m_file, "name"), nullptr);
        if (!entry.second) {
            // Two lines of one exact name: the index places neither.
            entry.first->second = nullptr;
            continue;
        }
        entry.first->second = m_file->GetCurrentNodeHandle();
        if (entry.first->second)
            m_handles.push_back(entry.first->second);
        else
            set.lines.erase(entry.first);
    } while (m_file->GotoNextSibling("Line"));
    m_file->GotoParentNode();
}

bool CLineNodes::Goto(const std::string &set, const std::string &line) const {
    if (!m_file)
        return false;
    auto s = m_sets.find(set);
    if (s == m_sets.end() || !s->second.found || s->second.shared)
        return false;
    auto l = s->second.lines.find(line);
    if (l == s->second.lines.end() || !l->second || !m_file->MoveToHandleNode(l->second))
        return false;
    // Still the line of that name, in that set, under "Data"? The line's own handle brings the
    // cursor back to it.
    CStr element;
    if (Attribute(m_file, "name") != line)
        return false;
    bool placed = m_file->GotoParentNode() && m_file->GetNodeName(element);
    if (placed && !set.empty())
        placed = element == "LineSet" && Attribute(m_file, "name") == set &&
                 m_file->GotoParentNode() && m_file->GetNodeName(element);
    placed = placed && element == "Data" && m_file->GotoParentNode();
    return m_file->MoveToHandleNode(l->second) && placed;
}

bool CGpsCommands::EditLineDataFileEntry(ORQ::CKVDXmlFile *file, const SGridInfo &row,
                                         const std::string &oldFileName, int kind, bool remove,
                                         const CLineNodes *lines) {
    if (!file || !file->PushPosition())
        return false;
    std::string compared;
    bool found = lines && lines->File() == file && lines->Goto(row.gridName, row.lineName);
    if (!found) {
        found = file->GotoRootNode() && file->GotoChildNode("Data", 0);
        if (found && !row.gridName.empty())
            found = GotoPickedChild(file, "LineSet", row.gridName, &compared);
        if (found)
            found = GotoPickedChild(file, "Line", row.lineName, &compared);
    }
    if (!found) {
        ShowText("Entry not found " + compared);
        RestoreCursor(file);
        return false;
    }

    const std::string base = BaseName(oldFileName);
    if (!base.empty()) {
        // The entry is the one whose name and extension both match.
        bool entry = file->GotoChildNode("DataFile", 0);
        while (entry && !(EqualNoCase(Attribute(file, "name"), base) &&
                          EqualNoCase(Attribute(file, "ext"), DataKindExtension(kind))))
            entry = file->GotoNextSibling("DataFile");
        if (!entry) {
            ShowText("Entry not found " + base);
            RestoreCursor(file);
            return false;
        }
        if (!file->RemoveCurrentNode()) {
            ShowText("Unable to delete");
            RestoreCursor(file);
            return false;
        }
        if (remove) {
            RestoreCursor(file);
            return true;
        }
    }
    AppendEntry(file, row, kind);
    RestoreCursor(file);
    return true;
}

// ---- the commands ---------------------------------------------------------------------------

namespace {

// Whether a command over rows commits their line writes together itself: not when it is part
// of a larger command that does (the attach of every line as a project opens).
bool OwnWritesTogether(size_t rows) {
    return !CLineWritesTogether::Current() && rows > 1;
}

// A row's line as messages name it: its name, and its set's in brackets.
std::string LineLabel(const SGridInfo &row) {
    return row.gridName.empty() ? row.lineName : row.lineName + " (" + row.gridName + ")";
}

// The paths of the lines' files as their folders list them (CLineWritesTogether::AsListed):
// through the command's writes together when there are, else through a listing of its own.
class CListedPaths {
public:
    std::string Of(const std::string &path) {
        if (CLineWritesTogether *together = CLineWritesTogether::Current())
            return together->AsListed(path);
        const std::string folder = ORQ::FolderOf(path);
        if (!m_listing || m_folder != folder) {
            m_listing = std::make_unique<ORQ::CFolderListing>(folder);
            m_folder = folder;
        }
        return CLineWritesTogether::AsListedIn(*m_listing, path);
    }

private:
    std::unique_ptr<ORQ::CFolderListing> m_listing;
    std::string m_folder;
};

// The path of the row's file with that extension ("hd", "dt1", "GPS") below folder, as its
// folder lists it, found whatever the letter case of its name; but a file that is another line's
// (CLineFileNames::IsOthers, asked with the name the folder lists: on storage that ignores letter
// case the row's own name opens that file) is not the row's: empty then (refused is set). Where
// no file of the name is there, the path it would be created at.
std::string FindRowFile(const std::string &folder, const SGridInfo &row,
                        const std::string &extension, CListedPaths &listed,
                        const CLineFileNames &names, bool *refused = nullptr) {
    if (refused)
        *refused = false;
    const std::string base = CGpsCommands::RowFileBase(row);
    const std::string path = ORQ::ResolveLinePath(folder + "/" + base + "." + extension);
    if (!Exists(path))
        return path;
    const std::string found = listed.Of(path);
    const std::string leaf = ORQ::LeafOf(found);
    const size_t slash = base.find_last_of("\\/");
    const std::string folders =
        slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
    const std::string asked = base.substr(folders.size()) + "." + extension;
    const bool exact = leaf == asked || leaf == ORQ::PathToFileSystemSpelling(asked) ||
                       leaf == ORQ::TextToFileName(asked);
    const std::string stem = folders + ORQ::StemOf(ORQ::FileNameToText(leaf));
    if (!names.IsOthers(stem, CLineFileNames::LineKey(row.gridName, row.lineName), exact))
        return found;
    if (refused)
        *refused = true;
    return std::string();
}

} // namespace

std::shared_ptr<const CLineFileNames> CGpsCommands::FileNames(ORQ::CKVDXmlFile *file) {
    if (const CLineNodes *kept = m_host.GetLineNodes())
        return kept->FileNames();
    if (!m_fileNames)
        m_fileNames = std::make_shared<CLineFileNames>(CLineFileNames::FromProject(file));
    return m_fileNames;
}

std::vector<SGridInfo *> CGpsCommands::TargetRows(SGridInfo *row) const {
    std::vector<SGridInfo *> rows;
    if (row) {
        rows.push_back(row);
        return rows;
    }
    for (int i = 0; i < m_host.GetNumRows(); ++i)
        if (m_host.IsRowSelected(i))
            if (SGridInfo *info = m_host.GetRowInfo(i))
                rows.push_back(info);
    return rows;
}

const CLineNodes *CGpsCommands::LineNodes(ORQ::CKVDXmlFile *file, size_t rows) {
    if (const CLineNodes *kept = m_host.GetLineNodes())
        return kept;
    // One walk of the project finds the lines of many rows.
    if (rows > 1 && !m_lines)
        m_lines = std::make_unique<CLineNodes>(file);
    return m_lines.get();
}

bool CGpsCommands::AskIncludeAllLines() {
    if (m_host.GetSelectedCount() != 1)
        return false;
    if (ORQ::ShowMessage(kIncludeAllLines, ORQ::MB_YESNO | ORQ::MB_ICONQUESTION) != ORQ::IDYES)
        return false;
    m_host.SelectAllLines();
    return true;
}

namespace {

// How the rows of one attach came out, as their lines' writes are told (some at a commit after
// the attach returned).
struct SAttachOutcome {
    int begun = 0;   // rows whose line write was begun
    int settled = 0; // rows whose line write came to an end
    int entered = 0; // rows whose file reached the project
};

} // namespace

bool CGpsCommands::AttachDataFile(int kind, bool reload, SGridInfo *row) {
    if (!row)
        AskIncludeAllLines();
    const std::vector<SGridInfo *> rows = TargetRows(row);
    ORQ::CKVDXmlFile *file = m_host.GetKvdFile();
    if (rows.empty() || !file)
        return false;
    const std::string folder = ProjectFolder(file);
    CBusyLevel busy;
    // A line another program keeps busy is waited for once in the whole attach.
    ORQ::CLineCommand command;
    std::optional<CLineWritesTogether> own;
    if (OwnWritesTogether(rows.size()))
        own.emplace();
    // The entry of a file waits for its line's files: a project names a file as attached only
    // where the line holds its values. A line that could not be written keeps its row and its
    // entry as they were. The outcome may come at the commit of a larger command (the load):
    // what it needs lives as long as the document.
    const auto outcome = std::make_shared<SAttachOutcome>();
    IGpsCommandHost *host = &m_host;
    const auto entered = [host, kind, outcome](SGridInfo &r, const std::string &remembered,
                                               const CStr &error) {
        ++outcome->settled;
        if (!error.empty()) {
            FileNameOf(r, kind) = remembered;
            StatusOf(r, kind) = GFS_BESIDE;
            return;
        }
        if (!EditLineDataFileEntry(host->GetKvdFile(), r, remembered, kind, false,
                                   host->GetLineNodes()))
            return;
        StatusOf(r, kind) = GFS_LOADED;
        ++outcome->entered;
        host->SetModifiedFlag();
    };
    // The lines that failed alone; those written together are listed where they are committed.
    std::vector<std::string> failures;
    const std::shared_ptr<const CLineFileNames> names = FileNames(file);
    CListedPaths listed;
    for (SGridInfo *r : rows) {
        BusyTick();
        const std::string remembered = FileNameOf(*r, kind);
        if (StatusOf(*r, kind) != GFS_BESIDE)
            continue;
        if (FindRowFile(folder, *r, DataKindExtension(kind), listed, *names).empty())
            continue; // another line's
        // The entry takes the row's own name, as the project lists the line, whatever letter
        // case the folder gives the file (its reader finds it in any).
        const std::string path =
            ORQ::ResolveLinePath(folder + "/" + RowFileBase(*r) + "." + DataKindExtension(kind));
        CStr errors;
        if (!m_host.AttachGPSOrTopoFile(path.c_str(), *r, kind, errors)) {
            // The loader says why, with the lines that failed otherwise (its text begins with the
            // line end that separates collected errors); the row shows the failure until the
            // next reload.
            const size_t text = errors.find_first_not_of('\n');
            if (text != std::string::npos) {
                if (CLineWritesTogether *together = CLineWritesTogether::Current())
                    together->NoteFailure(errors.substr(text));
                else
                    failures.push_back(errors.substr(text));
            }
            continue;
        }
        ++outcome->begun;
        const std::vector<std::string> alone = WriteRows(
            kind, {r}, false, false, [entered, remembered](SGridInfo &written, const CStr &error) {
                entered(written, remembered, error);
            });
        failures.insert(failures.end(), alone.begin(), alone.end());
    }
    if (own) {
        own->Finish();
        failures.insert(failures.end(), own->Failures().begin(), own->Failures().end());
        own.reset();
    }
    command.Say();
    ShowFailures(failures);
    if (reload) {
        // The load errors were reported when the project opened; what the attach itself met
        // it said above.
        m_host.UpdateKvdDataBlockPtr();
        m_host.ReloadNoErrors();
    }
    command.Say();
    // Rows still waiting for the commit of the command this attach is part of count as attached.
    return outcome->entered > 0 || outcome->settled < outcome->begun;
}

void CGpsCommands::DetachDataFile(int kind) {
    const std::vector<SGridInfo *> rows = TargetRows(nullptr);
    ORQ::CKVDXmlFile *file = m_host.GetKvdFile();
    if (rows.empty() || !file)
        return;
    const CLineNodes *lines = LineNodes(file, rows.size());
    bool detached = false;
    for (SGridInfo *r : rows) {
        BusyTick();
        const std::string &name = FileNameOf(*r, kind);
        const int status = StatusOf(*r, kind);
        // A GPS file that gave fewer than two fixes is attached all the same.
        const bool attached = status == GFS_LOADED || status == GFS_FAILED ||
                              (kind == DFK_GPS && status == GFS_FEW_FIXES);
        if (!name.empty() && attached && EditLineDataFileEntry(file, *r, name, kind, true, lines))
            detached = true;
    }
    if (detached)
        m_host.SetModifiedFlag();
    m_host.UpdateKvdDataBlockPtr();
    m_host.ReloadNoErrors();
}

void CGpsCommands::MergeDataFile(int kind, SGridInfo *row, bool clear, bool gpsElevation) {
    const std::vector<SGridInfo *> rows = TargetRows(row);
    if (rows.empty() || !m_host.GetKvdFile() || !m_host.GetGPSInfo())
        return;
    CBusyLevel busy;
    // A line another program keeps busy is waited for once, its reload included.
    ORQ::CLineCommand command;
    const std::vector<std::string> failures = WriteRows(kind, rows, clear, gpsElevation, RowDone());
    // Said once every line is let go.
    command.Say();
    ShowFailures(failures);
    // What was written before a failure shows in the grid all the same.
    if (!row)
        m_host.ReloadNoErrors();
    command.Say();
}

std::vector<std::string> CGpsCommands::WriteRows(int kind, const std::vector<SGridInfo *> &rows,
                                                 bool clear, bool gpsElevation,
                                                 const RowDone &done) {
    std::vector<std::string> failures;
    ORQ::CKVDXmlFile *file = m_host.GetKvdFile();
    CGPSInfo *gps = m_host.GetGPSInfo();
    if (rows.empty() || !file || !gps)
        return failures;
    const std::string folder = ProjectFolder(file);
    // A line another program keeps busy is named in the errors; the other lines are written all
    // the same. Any other failure ends the command there.
    std::optional<CLineWritesTogether> own;
    if (OwnWritesTogether(rows.size()))
        own.emplace();
    CListedPaths listed;
    const std::shared_ptr<const CLineFileNames> names = FileNames(file);
    for (SGridInfo *r : rows) {
        BusyTick();
        const bool wanted = kind == DFK_GPS || StatusOf(*r, kind) == GFS_LOADED || clear ||
                            r->hdrGpsType != 0 || (gpsElevation && r->gpsStatus == GFS_LOADED);
        if (!wanted) {
            // Nothing to write: the line holds what it should.
            if (done)
                done(*r, CStr());
            continue;
        }
        // Written under the names the folder gives them, which a write never changes; a line
        // whose names find another line's files is not written.
        const std::string hd = FindRowFile(folder, *r, "hd", listed, *names);
        const std::string dt1 = FindRowFile(folder, *r, "dt1", listed, *names);
        if (hd.empty() || dt1.empty()) {
            const std::string text = FormatC(
                "Error Loading %s",
                CLineFileFinder::Join(folder, RowFileBase(*r) + (hd.empty() ? ".hd" : ".dt1"))
                    .c_str());
            if (CLineWritesTogether *together = CLineWritesTogether::Current())
                together->NoteFailure(text);
            else
                failures.push_back(text);
            if (done)
                done(*r, text);
            continue;
        }
        if (CLineWritesTogether *together = CLineWritesTogether::Current()) {
            // One write of a pair of files in a command: a second line that finds them is left.
            const std::string line = LineLabel(*r);
            const std::string first = together->Claim(hd, line);
            if (!first.empty()) {
                const std::string text = FormatC(kOnePairFormat, first.c_str(), line.c_str(),
                                                 hd.c_str(), first.c_str(), line.c_str());
                together->NoteFailure(text);
                if (done)
                    done(*r, text);
                continue;
            }
        }
        LineWriteDone told;
        if (done)
            told = [done, r](const CStr &error) { done(*r, error); };
        // Topography from the GPS elevations is written as topography: the positions stay.
        CGPSDataSample sample;
        sample.SetLineWriteOptions(m_lineWrites);
        const std::string error =
            sample.WriteToLineFiles(gps, hd.c_str(), dt1.c_str(), kind == DFK_GPS, r->setIndex,
                                    r->lineIndex, clear, gpsElevation, BusyTick, told);
        if (!error.empty()) {
            // Lines written together are listed where they are committed.
            if (!CLineWritesTogether::Current())
                failures.push_back(error);
            if (!sample.LineWasBusy() && !sample.LineLackedRoom())
                break;
        }
        if (own && own->Failed())
            break;
    }
    if (own) {
        own->Finish();
        failures = own->Failures();
    }
    return failures;
}

void CGpsCommands::ShowFailures(const std::vector<std::string> &failures) {
    if (!failures.empty())
        ShowText(ORQ::ListInMessage(failures));
}

namespace {

// Writes the kind's file of the line of hdPath from its trace headers, the header and the trace
// file read as one write left them; kNothingRecovered when the header holds none of the kind.
// A writer that keeps the line longer than waitMs makes it busy.
int RecoverFromLine(const std::string &hdPath, int kind, int waitMs, bool ownNameOnly) {
    const std::string hdFile = ORQ::ResolveLinePath(hdPath);
    const std::string dt1File =
        ORQ::ResolveLinePath(hdPath.substr(0, hdPath.size() >= 2 ? hdPath.size() - 2 : 0) + "dt1");
    int result = CGpsCommands::kNothingRecovered;
    const ORQ::ELinePairRead pair = ORQ::ReadLinePair(
        hdFile, dt1File, nullptr,
        [&](const ORQ::CLinePairCheck &check, int) {
            result = CGpsCommands::kNothingRecovered;
            ORQ::Tamsel header;
            if (header.Load(hdPath.c_str(), ORQ::ST_FILE) || !header.GetTamsel())
                return false;
            const ORQ::STamsel &hd = *header.GetTamsel();
            if (!HeaderHoldsKind(hd, kind))
                return false;
            const ORQ::EUnitType unit = hd.m_stepSize.unit;
            double step = hd.m_stepSize.value;
            if (unit != ORQ::UNIT_M && ORQ::CMeasure::IsDistanceUnit(unit))
                step = ORQ::CMeasure::ConvertTo(step, unit, ORQ::UNIT_M);
            // The writer asks the check before it writes or shows anything: what it did is final.
            // A pair it found changed goes on, and its check finds it changed again: the check
            // keeps the files it saw open, and a write's record goes only after its renames.
            result = WriteGpsFileFromTraces(hdPath, hd.m_traces, hd.m_points, step, kind, unit,
                                            &check, {}, ownNameOnly);
            return result == RECOVERY_PAIR_CHANGED;
        },
        waitMs);
    if (pair == ORQ::PAIR_READ_BUSY) {
        ORQ::ShowMessage(
            "The line " + ORQ::StemOf(ORQ::LeafOf(hdFile)) + " (" + hdFile +
                ") was not read: " + ORQ::CFileGroupReplacement::BusyText(hdFile, waitMs) + ".",
            ORQ::MB_OK | ORQ::MB_ICONWARNING);
        return RECOVERY_TRACES_UNREADABLE;
    }
    return result;
}

} // namespace

int CGpsCommands::RecoverDataFile(int kind, SGridInfo *row, bool reload) {
    const std::vector<SGridInfo *> rows = TargetRows(row);
    ORQ::CKVDXmlFile *file = m_host.GetKvdFile();
    if (rows.empty() || !file)
        return kNothingRecovered;
    const std::string folder = ProjectFolder(file);
    int result = kNothingRecovered;
    CBusyLevel busy;
    ORQ::CLineCommand command;
    const std::shared_ptr<const CLineFileNames> names = FileNames(file);
    CListedPaths listed;
    for (SGridInfo *r : rows) {
        BusyTick();
        // An existing file is never replaced, whatever the letter case of its name; one that is
        // another line's does not stand for this line's.
        bool others = false;
        if (Exists(FindRowFile(folder, *r, DataKindExtension(kind), listed, *names, &others)))
            continue;
        const std::string hdPath = FindRowFile(folder, *r, "hd", listed, *names);
        if (hdPath.empty())
            continue;
        const int recovered = RecoverFromLine(hdPath, kind, m_lineWrites.lockWaitMs, others);
        if (recovered == kNothingRecovered)
            continue;
        result = recovered;
        if (result == RECOVERY_WRITTEN)
            StatusOf(*r, kind) = GFS_BESIDE;
    }
    if (reload)
        m_host.ReloadNoErrors();
    command.Say();
    return result;
}

// ---- loading a file for a row ----------------------------------------------------------------

bool AttachFileToRow(CGPSInfo *gps, const std::string &path, const std::string &folder,
                     SGridInfo &row, int kind, CStr &errors, CGpsFileMemo *gpsFiles) {
    if (!gps)
        return false;
    const std::string relative = CGridRowBuilder::RelativeName(path, folder);
    CGPSDataSample sample;
    if (kind == DFK_GPS) {
        const int fixes = sample.LoadGpsFile(gps, path.c_str(), row.setIndex, row.lineIndex,
                                             row.numTraces, errors, false, gpsFiles);
        if (fixes >= 2) {
            row.gpsFileName = relative;
            return true;
        }
        row.gpsStatus = fixes < 0 ? GFS_FAILED : GFS_FEW_FIXES;
        return false;
    }
    const int loaded =
        sample.LoadTopoFile(gps, path.c_str(), row.setIndex, row.lineIndex, row.numTraces, false);
    if (loaded == 0) {
        row.topoFileName = relative;
        return true;
    }
    // The position reader leaves the reason to its caller.
    errors.AppendFormat(loaded == -1 ? "Unable to open File %s" : "Malformed topography data in %s",
                        path.c_str());
    row.topoStatus = GFS_FAILED;
    return false;
}

// ---- the line import's GPS step -------------------------------------------------------------

std::string AttachImportedGps(ORQ::CKVDXmlFile *file, CGPSInfo *gps, const SGridInfo &row,
                              const std::string &gpsPath, const std::string &hdPath) {
    if (!file || !gps)
        return std::string();
    CGPSDataSample sample;
    sample.AddLine(gps, row.setIndex, row.orientation, row.lineIndex, row.step, row.numTraces,
                   gpsPath.c_str());
    CStr errors;
    const int fixes = sample.LoadGpsFile(gps, gpsPath.c_str(), row.setIndex, row.lineIndex,
                                         row.numTraces, errors, false);
    if (fixes < 2 && !errors.empty())
        ShowText(errors);
    const size_t dot = hdPath.find_last_of('.');
    const std::string dt1 =
        ORQ::ResolveLinePath((dot == std::string::npos ? hdPath : hdPath.substr(0, dot)) + ".dt1");
    // The entry follows the line's files: a line that could not be written names no GPS file.
    return CGPSDataSample().WriteToLineFiles(
        gps, hdPath.c_str(), dt1.c_str(), true, row.setIndex, row.lineIndex, false, false, BusyTick,
        [file, row](const CStr &error) {
            if (error.empty())
                CGpsCommands::EditLineDataFileEntry(file, row, std::string(), DFK_GPS, false);
        });
}

SGridInfo ImportedGridRow(const SImportedLine &line, int setIndex, int lineIndex) {
    SGridInfo row;
    row.gridName = line.gridName;
    row.lineName = line.lineName;
    row.orientation = line.lineType;
    row.unit = line.positionUnit;
    row.decimals = 3;
    row.xMin = std::min(line.x[0], line.x[1]);
    row.xMax = std::max(line.x[0], line.x[1]);
    row.yMin = std::min(line.y[0], line.y[1]);
    row.yMax = std::max(line.y[0], line.y[1]);
    row.reversed = !(line.x[0] == row.xMin && line.y[0] == row.yMin);
    if (const ORQ::STamsel *hd = line.header ? line.header->GetTamsel() : nullptr) {
        row.numTraces = hd->m_traces;
        row.step = hd->m_stepSize.value;
        if (ORQ::CMeasure::IsDistanceUnit(hd->m_stepSize.unit) && hd->m_stepSize.unit != row.unit)
            row.step = ORQ::CMeasure::ConvertTo(row.step, hd->m_stepSize.unit, row.unit);
    }
    row.setIndex = setIndex;
    row.lineIndex = lineIndex;
    return row;
}

std::string CImportGpsSteps::AttachGps(ORQ::CKVDXmlFile *file, CGPSInfo *gps,
                                       const SImportedLine &line, const std::string &gpsPath) {
    SGridInfo row = ImportedGridRow(line, kImportedSet, m_imported++);
    row.gpsFileName = CGridRowBuilder::RelativeName(gpsPath, CGpsCommands::ProjectFolder(file));
    return AttachImportedGps(file, gps, row, gpsPath, line.headerPath);
}

void CImportGpsSteps::WriteGpsFromTraces(const SImportedLine &line, double stepMetres) {
    if (!line.header || !line.header->GetTamsel())
        return;
    const ORQ::STamsel &hd = *line.header->GetTamsel();
    WriteGpsFileFromTraces(line.headerPath, hd.m_traces, hd.m_points, stepMetres, DFK_GPS);
}
