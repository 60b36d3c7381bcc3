#include "KVD_Edit/app/grid/GridRowBuilder.h"

#include "KVD_Edit/app/grid/GridSelection.h"
#include "KVD_Edit/app/grid/LineReads.h"
#include "KVD_Edit/app/shell/BusyIndicator.h"
#include "KVD_Edit/app/shell/Helpers.h"

#include "KVD3/KvdDataBlockInterface.h"
#include "Tamsel/DT1File.h"
#include "Tamsel/LinePair.h"
#include "Tamsel/Tamsel.h"
#include "orq_utils/FileSystemName.h"
#include "orq_utils/PathName.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/FileReplacement.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "orq_utils/storage/ReplacementSweep.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_map>

namespace {

// The grid lists the lines in the type-ordered walk.
constexpr int kByType = ORQ::CKvdDataBlockInterface::WALK_BY_TYPE;

std::string Upper(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The parts of a relative path written with "\" or "/".
std::vector<std::string> PathParts(const std::string &relative) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : relative) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::string WithSlash(const std::string &folder) {
    if (folder.empty())
        return "./";
    char last = folder.back();
    return last == '/' || last == '\\' ? folder : folder + "/";
}

bool IsRegularFile(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A length of the row converted between units; a unit that is unknown leaves the value as it
// is rather than making it 0.
double ConvertLength(double value, ORQ::EUnitType from, ORQ::EUnitType to) {
    double factor = 0;
    if (from == to || !ORQ::CMeasure::GetConversionFactor(from, to, factor))
        return value;
    return value * factor;
}

double Round3(double value) {
    return RoundToDecimals(value, 3);
}

// The positions of a line's radar data files. The GPS and topography entries of a line repeat
// its two end points; they do not make the line's recorded positions differ from its header.
double RadarPositions(ORQ::CKvdDataBlockInterface_V110 *dbi, int line, int fileCount,
                      const ORQ::CKvdDataBlockInterface::SLineInfo &li) {
    if (fileCount < 2)
        return li.numPositions;
    double positions = 0;
    for (int k = 0; k < fileCount; ++k) {
        ORQ::CKvdDataBlockInterface::SFileInfo entry;
        if (dbi->GetFileInfo(&entry, k, line, LT_ANY, -1, kByType) == 1 &&
            ORQ::CKvdDataBlockInterface_V110::IsGPRData(entry.extension))
            positions += entry.numPositions;
    }
    return positions;
}

// What a load read of its lines before it builds their rows, by the lines' file paths (as the
// project names them), and its looks at the folders an earlier load listed.
struct SPassReads {
    CLineReads reads;
    std::unordered_map<std::string, size_t> byFile;
    // Rows read one by one, as they are built.
    std::vector<std::unique_ptr<CLineReads>> late;
    ORQ::CFolderLooks earlierLooks;
};

// One row of the grid: one data file of one line, built in the steps the grid shows it in.
// Each step adds what it finds out to the row, and problems to the result's error text.
class CGridRowBuild {
public:
    using Interface = ORQ::CKvdDataBlockInterface_V110;

    CGridRowBuild(const CGridRowBuilder::SInput &input, IGridLoadHooks &hooks,
                  CLineFileFinder &finder, SPassReads &pass, CGridRowBuilder::SResult &result,
                  int line, int file, int fileCount)
        : m_input(input), m_hooks(hooks), m_finder(finder), m_pass(pass), m_result(result),
          m_folder(input.projectFolder), m_dbi(input.dbi), m_line(line), m_file(file),
          m_fileCount(fileCount), m_row(std::make_unique<SGridInfo>()) {
        if (line != 0 || file != 0)
            m_row->unit = result.displayUnit;
    }

    // Reads the file's and the line's records, the line's set and the step in force; false
    // when the project holds no such file.
    bool ReadEntry();
    // Reads the .hd header of a radar data file: the trace count, the unit, and the edit flag
    // from the header's positions against the project's.
    void ReadHeader();
    // A header step that differs from the step in force marks the row edited (only when there
    // is a header to compare with).
    void CompareStepInForce();
    // The line's names, orientation, extents, length and step, in the row's unit.
    void FillLine();
    // Notes fiducials, names the row's data file and registers the line with the GPS data.
    void RegisterLine();
    // Loads the GPS and topography files the project attaches to the line.
    void LoadAttachedFiles();
    // Adds the GPS files LoadAttachedFiles loads, as it finds them, to paths.
    void AttachedGpsFiles(std::vector<std::string> &paths);
    // GPS and topography files beside the trace file, or in its headers.
    void FindFilesBeside();

    bool IsRadarFile() const { return m_isRadar && !m_isGpsEntry; }
    // Whether the line's traces are unknown: its files could not be read (reported already), or
    // its header claims more traces than its trace file holds. Its GPS and topography follow
    // from its traces: they are neither loaded nor offered, and say nothing more.
    bool TracesUnknown() const { return m_tracesBeyondFile || !m_headerLoaded; }
    // The folder of the header found for the row (empty when none was).
    const std::string &HeaderFolder() const { return m_headerFolder; }
    // The trace file as found (empty when it was not).
    const std::string &TraceFile() const { return m_dt1Path; }
    std::unique_ptr<SGridInfo> TakeRow() { return std::move(m_row); }

private:
    // A row whose header cannot be read shows what the project records, in the unit of its
    // step in force, with no trace count and the flag '?'.
    void MarkUnknown();
    // The header's step, trace count and unit; the first row's sets the display unit.
    void TakeHeader(const ORQ::STamsel &hd);
    // A header whose trace count its trace file does not hold (holds whole traces, -1 when not
    // measured) is reported. One claiming more is damaged: the line's trace count is bounded by
    // the file, its GPS and topography not loaded (one point per claimed trace could take all
    // memory). One claiming fewer describes only the start of the file.
    void BoundTraces(const ORQ::STamsel &hd, long long holds);
    // What the load leaves out of a line whose header claims more traces than its trace file
    // holds, as the end of the message that reports it: the GPS where the line has GPS (a GPS
    // file the project attaches or that lies beside the trace file, or positions in the trace
    // headers), and a topography file the project attaches.
    std::string NotLoadedText(const ORQ::STamsel &hd);
    // The header a load earlier in the operation read for the row, taken as it is, or one an
    // earlier load read while the line's files are as they were then; false when there is none.
    bool TakeKnownHeader();
    const SRowHeader *KnownHeader() const;
    // The pass's read of the line's files found at hdPath and dt1Path, or a read of them now
    // where the pass made none.
    const CLineReads::SRead &LineRead(const std::string &hdPath, const std::string &dt1Path);
    // A line with just its two end points recorded is unchanged, reversed or edited by how they
    // stand against the header's start and final positions.
    void FlagFromPositions(const ORQ::STamsel &hd);
    void LoadTopoFile(const ORQ::CKvdDataBlockInterface::SFileInfo &entry);
    void LoadGpsFile(const ORQ::CKvdDataBlockInterface::SFileInfo &entry);
    // The path of the row's file of that extension as messages show it.
    std::string Shown(const char *extension) const {
        return CLineFileFinder::Join(m_folder, m_relative + extension);
    }
    // folder/relative as found, or as written where it is not there; empty where the file found
    // bears the name another line gives its files (on storage that ignores letter case the
    // name as written would open that file).
    std::string FoundOrJoined(const std::string &relative) {
        bool refused = false;
        const std::string found = m_finder.FindOwn(m_folder, relative, m_lineKey, &refused);
        return found.empty() && !refused ? CLineFileFinder::Join(m_folder, relative) : found;
    }

    const CGridRowBuilder::SInput &m_input;
    IGridLoadHooks &m_hooks;
    CLineFileFinder &m_finder;
    SPassReads &m_pass;
    CGridRowBuilder::SResult &m_result;
    const std::string &m_folder;
    Interface *m_dbi;
    const int m_line;
    const int m_file;
    const int m_fileCount;
    std::unique_ptr<SGridInfo> m_row;

    ORQ::CKvdDataBlockInterface::SFileInfo m_fi;
    ORQ::CKvdDataBlockInterface::SLineInfo m_li;
    std::string m_relative;
    std::string m_lineKey; // CLineFileNames::LineKey of the row's line
    bool m_isRadar = false;
    bool m_isGpsEntry = false;
    // The step in force for the file, with its unit.
    double m_settingsStep = 0;
    ORQ::EUnitType m_settingsUnit = ORQ::UNIT_NONE;

    std::shared_ptr<const ORQ::Tamsel> m_header; // null until loaded
    bool m_headerLoaded = false;
    std::string m_headerFolder;
    std::string m_dt1Path;      // the trace file as found
    long long m_dt1Traces = -1; // the whole traces it holds, -1 when not measured
    ORQ::CListedPair m_listed;  // the proof the header and trace file were read by
    bool m_tracesBeyondFile = false;
    char m_flag = SGridInfo::kUnknown;
    double m_headerStep = 0;
};

bool CGridRowBuild::ReadEntry() {
    if (m_dbi->GetFileInfo(&m_fi, m_file, m_line, LT_ANY, -1, kByType) != 1 ||
        m_dbi->GetLineInfo(&m_li, m_line, LT_ANY, -1, kByType) != 1)
        return false;
    if (m_li.setIndex >= 0) {
        ORQ::CKvdDataBlockInterface::SLineSetInfo set;
        m_dbi->GetLineSet(&set, m_li.setIndex);
        m_row->gridName = set.name;
    }
    m_relative = m_fi.path;
    m_lineKey = CLineFileNames::LineKey(m_row->gridName, m_li.name);
    m_row->dataFileName = ".\\" + m_relative + ".dt1";
    if (m_fileCount > 1)
        m_row->dataFileName += " (+)";
    m_isRadar = Interface::IsGPRData(m_fi.extension);
    m_isGpsEntry = Upper(m_fi.extension).find("GPS") != std::string::npos;
    if (m_fi.settings) {
        m_settingsStep = m_fi.settings->m_StepSize.value;
        m_settingsUnit = m_fi.settings->m_StepSize.unit;
    }
    return true;
}

void CGridRowBuild::MarkUnknown() {
    m_row->unit = m_settingsUnit != ORQ::UNIT_NONE ? m_settingsUnit
                  : m_row->unit != ORQ::UNIT_NONE  ? m_row->unit
                                                   : ORQ::UNIT_M;
    m_row->decimals = m_row->unit == ORQ::UNIT_M ? 3 : 2;
    m_row->numTraces = 0;
    m_flag = SGridInfo::kUnknown;
}

// Whether the line's files are still what an earlier load read: a write of a line gives its
// files their names, and no name in either folder changed since they were listed; the header's
// file is the state read (another program's write in place), and the trace file holds as many
// whole traces.
bool StillAsRead(const SRowHeader &h, ORQ::CFolderLooks &looks) {
    return h.traceCapacity >= 0 && h.listed.Holds(looks) &&
           h.header->FileState().Compare(h.HeaderPath()) == ORQ::CFileStamp::FILE_UNCHANGED &&
           CDT1File::TraceCapacity(h.traceFilePath.c_str(), h.Values().m_points) == h.traceCapacity;
}

const SRowHeader *CGridRowBuild::KnownHeader() const {
    for (const RowHeaders *headers : {m_input.knownHeaders, m_input.earlierHeaders}) {
        const auto found =
            headers ? headers->find(m_row->dataFileName) : RowHeaders::const_iterator();
        if (!headers || found == headers->end() || !found->second.header ||
            !found->second.header->GetTamsel())
            continue;
        if (headers == m_input.knownHeaders || StillAsRead(found->second, m_pass.earlierLooks))
            return &found->second;
    }
    return nullptr;
}

bool CGridRowBuild::TakeKnownHeader() {
    const SRowHeader *known = KnownHeader();
    if (!known)
        return false;
    const SRowHeader &taken = *known;
    m_header = taken.header;
    m_headerLoaded = true;
    m_headerFolder = ORQ::FolderOf(taken.HeaderPath());
    m_dt1Path = taken.traceFilePath;
    m_listed = taken.listed;
    const ORQ::STamsel &hd = taken.Values();
    TakeHeader(hd);
    BoundTraces(hd, taken.traceCapacity);
    FlagFromPositions(hd);
    return true;
}

void CGridRowBuild::ReadHeader() {
    if (!IsRadarFile() || TakeKnownHeader())
        return;
    std::string &errors = m_result.errors;
    const std::string &dt1Path = m_dt1Path =
        m_finder.FindOwn(m_folder, m_relative + ".dt1", m_lineKey);
    if (dt1Path.empty()) {
        errors += FormatC("Error Loading %s\n", Shown(".dt1").c_str());
        MarkUnknown();
        return;
    }
    const std::string hdPath = m_finder.FindOwn(m_folder, m_relative + ".hd", m_lineKey);
    if (hdPath.empty()) {
        errors += FormatC("Error Loading %s\n", Shown(".hd").c_str());
        MarkUnknown();
        return;
    }
    m_headerFolder = ORQ::FolderOf(hdPath);
    const CLineReads::SRead &read = LineRead(hdPath, dt1Path);
    if (read.busy)
        m_result.errors += "The line's files " + hdPath + " and " + dt1Path +
                           " were not read: " + ORQ::CFileGroupReplacement::BusyText(hdPath) +
                           ".\n";
    if (!read.loaded) {
        errors += FormatC("Error Loading %s\n", Shown(".hd").c_str());
        // A header that is there but cannot be read says why.
        if (!read.header->GetLastMessage().empty())
            errors += read.header->GetLastMessage() + "\n";
        MarkUnknown();
        return;
    }
    m_headerLoaded = true;
    m_listed = read.listed;
    m_header = read.header;
    const ORQ::STamsel &hd = *m_header->GetTamsel();
    TakeHeader(hd);
    BoundTraces(hd, read.holds);
    FlagFromPositions(hd);
}

const CLineReads::SRead &CGridRowBuild::LineRead(const std::string &hdPath,
                                                 const std::string &dt1Path) {
    const auto found = m_pass.byFile.find(m_relative);
    if (found != m_pass.byFile.end()) {
        const CLineReads::SRead &read = m_pass.reads.At(found->second);
        if (read.hdPath == hdPath && read.dt1Path == dt1Path)
            return read;
    }
    // A row the pass did not read (its header an earlier load's that no longer holds).
    auto &late = m_pass.late.emplace_back(std::make_unique<CLineReads>());
    late->Add(hdPath, dt1Path, m_finder.SharedListing(ORQ::FolderOf(hdPath)),
              m_finder.SharedListing(ORQ::FolderOf(dt1Path)));
    late->ReadAll(1);
    return late->At(0);
}

void CGridRowBuild::BoundTraces(const ORQ::STamsel &hd, long long holds) {
    m_dt1Traces = holds;
    if (holds < 0 || hd.m_traces == holds)
        return;
    const std::string hdShown = Shown(".hd");
    if (hd.m_traces < holds) {
        // A header without traces or samples is reported as such already.
        if (hd.m_traces > 0 && hd.m_points > 0)
            m_result.errors += FormatC("%s claims %d traces, its trace file holds %lld.\n",
                                       hdShown.c_str(), hd.m_traces, holds);
        return;
    }
    m_result.errors += FormatC("%s claims %d traces, its trace file holds %lld%s.\n",
                               hdShown.c_str(), hd.m_traces, holds, NotLoadedText(hd).c_str());
    m_row->numTraces = static_cast<int>(holds);
    m_tracesBeyondFile = true;
}

std::string CGridRowBuild::NotLoadedText(const ORQ::STamsel &hd) {
    bool gps = hd.m_gpsType == GPS_LATLONG ||
               !m_finder.FindOwn(m_folder, m_relative + ".GPS", m_lineKey).empty();
    bool topo = false;
    for (int k = 0; m_fileCount > 1 && k < m_fileCount; ++k) {
        ORQ::CKvdDataBlockInterface::SFileInfo entry;
        if (m_dbi->GetFileInfo(&entry, k, m_line, LT_ANY, -1, kByType) != 1 ||
            Interface::IsGPRData(entry.extension))
            continue;
        const std::string extension = Upper(entry.extension);
        topo = topo || extension.find("CTP") != std::string::npos;
        gps = gps || (extension.find("CTP") == std::string::npos &&
                      extension.find("GPS") != std::string::npos);
    }
    if (gps && topo)
        return "; the line's GPS and topography are not loaded";
    if (gps)
        return "; the line's GPS is not loaded";
    if (topo)
        return "; the line's topography is not loaded";
    return std::string();
}

void CGridRowBuild::TakeHeader(const ORQ::STamsel &hd) {
    std::string &errors = m_result.errors;
    m_headerStep = hd.m_stepSize.value;
    if (m_headerStep == 0)
        errors += FormatC("Error Loading STEP SIZE from %s\n", Shown(".hd").c_str());
    if (hd.m_traces == 0)
        errors +=
            FormatC("Unknown 'Number of Traces' Exist in %s,\nskipping", Shown(".hd").c_str());
    if (hd.m_traces < 1)
        errors += FormatC("No traces Exist in %s,\nskipping", Shown(".hd").c_str());
    m_row->numTraces = hd.m_traces;
    m_row->hdrGpsType = hd.m_gpsType;
    ORQ::EUnitType unit = hd.m_startPosition.unit;
    if (unit == ORQ::UNIT_NONE)
        unit = hd.m_stepSize.unit;
    if (unit != ORQ::UNIT_NONE) {
        m_row->unit = unit;
        m_result.frameUnit = unit;
    }
    if (m_line == 0 && m_file == 0 && m_input.reportErrors && unit != ORQ::UNIT_NONE) {
        m_result.displayUnit = unit;
        m_hooks.SetDisplayUnit(unit);
    }
    m_row->decimals = 3;
}

void CGridRowBuild::FlagFromPositions(const ORQ::STamsel &hd) {
    m_flag = m_li.editFlag;
    if (RadarPositions(m_dbi, m_line, m_fileCount, m_li) != 2 || !m_fi.positions ||
        m_fi.numPositions < 2)
        return;
    m_flag = SGridInfo::kUnchanged;
    const double start = Round3(hd.m_startPosition.value);
    const double final = Round3(hd.m_finalPosition.value);
    const auto &p0 = m_fi.positions[0];
    const auto &p1 = m_fi.positions[1];
    double a0 = 0, a1 = 0;
    if (m_li.lineType == LT_XLINE) {
        a0 = Round3(p0.X);
        a1 = Round3(p1.X);
    } else if (m_li.lineType == LT_YLINE) {
        a0 = Round3(p0.Y);
        a1 = Round3(p1.Y);
    } else {
        return;
    }
    if (start == a1 && final == a0)
        m_flag = SGridInfo::kReversed;
    if (m_flag == SGridInfo::kUnchanged && (start != a0 || final != a1))
        m_flag = SGridInfo::kEdited;
}

void CGridRowBuild::CompareStepInForce() {
    if (!m_headerLoaded || !m_fi.settings)
        return;
    const double inForce =
        ConvertLength(m_settingsStep, m_settingsUnit, m_header->GetTamsel()->m_stepSize.unit);
    if (std::fabs(m_headerStep) != std::fabs(inForce))
        m_flag = SGridInfo::kEdited;
    else if (m_flag == SGridInfo::kUnchanged && m_headerStep == -inForce)
        m_flag = SGridInfo::kReversed;
}

void CGridRowBuild::FillLine() {
    SGridInfo &row = *m_row;
    const double step = m_fi.settings ? ConvertLength(m_settingsStep, m_settingsUnit, row.unit)
                                      : ConvertLength(m_headerStep, m_result.frameUnit, row.unit);
    row.editFlag = m_flag;
    row.setIndex = m_li.setIndex;
    row.lineIndex = m_li.lineIndex;
    if (m_fi.positions && m_fi.numPositions > 0)
        row.reversed = !(m_fi.positions[0].X == m_li.xMin && m_fi.positions[0].Y == m_li.yMin);
    row.lineName = m_li.name;
    row.orientation = std::abs(static_cast<int>(m_li.lineType));
    // Extents are recorded in the positions' unit; a loaded header's unit stands for it.
    ORQ::EUnitType from = m_result.frameUnit;
    if (!m_headerLoaded && m_fi.positions && m_fi.numPositions > 0)
        from = m_fi.positions[0].units;
    row.xMin = ConvertLength(m_li.xMin, from, row.unit);
    row.xMax = ConvertLength(m_li.xMax, from, row.unit);
    row.yMin = ConvertLength(m_li.yMin, from, row.unit);
    row.yMax = ConvertLength(m_li.yMax, from, row.unit);
    row.length = ConvertLength((m_li.xMax - m_li.xMin) + (m_li.yMax - m_li.yMin), from, row.unit);
    row.step = step;
}

void CGridRowBuild::RegisterLine() {
    if (CGridRowBuilder::FileHasFiducial(*m_dbi, m_li.setIndex, m_li.lineIndex, m_file))
        m_result.fiducialsPresent = true;
    if (m_headerLoaded)
        m_result.headers.emplace(m_row->dataFileName,
                                 SRowHeader{m_header, m_dt1Path, m_dt1Traces, m_listed});
    m_hooks.AddLine(m_li.setIndex, m_li.lineType, m_li.lineIndex, m_fi.odoStep,
                    static_cast<int>(m_fi.dim2), m_relative);
}

void CGridRowBuild::LoadAttachedFiles() {
    m_row->gpsStatus = GFS_NONE;
    m_row->topoStatus = GFS_NONE;
    if (m_fileCount < 2 || !m_isRadar)
        return;
    for (int k = 0; k < m_fileCount; ++k) {
        ORQ::CKvdDataBlockInterface::SFileInfo entry;
        if (m_dbi->GetFileInfo(&entry, k, m_line, LT_ANY, -1, kByType) != 1)
            continue;
        if (Interface::IsGPRData(entry.extension))
            continue;
        if (Upper(entry.extension).find("CTP") != std::string::npos)
            LoadTopoFile(entry);
        else if (Upper(entry.extension).find("GPS") != std::string::npos)
            LoadGpsFile(entry);
    }
}

void CGridRowBuild::AttachedGpsFiles(std::vector<std::string> &paths) {
    if (m_fileCount < 2 || !m_isRadar)
        return;
    for (int k = 0; k < m_fileCount; ++k) {
        ORQ::CKvdDataBlockInterface::SFileInfo entry;
        if (m_dbi->GetFileInfo(&entry, k, m_line, LT_ANY, -1, kByType) != 1 ||
            Interface::IsGPRData(entry.extension) ||
            Upper(entry.extension).find("CTP") != std::string::npos ||
            Upper(entry.extension).find("GPS") == std::string::npos)
            continue;
        const std::string path = FoundOrJoined(std::string(entry.path) + ".GPS");
        if (!path.empty())
            paths.push_back(path);
    }
}

// An attached topography file: loaded, or failed.
void CGridRowBuild::LoadTopoFile(const ORQ::CKvdDataBlockInterface::SFileInfo &entry) {
    const std::string topoPath = std::string(entry.path) + ".CTP";
    if (TracesUnknown()) {
        m_row->topoStatus = GFS_FAILED;
        m_row->topoFileName = ".\\" + topoPath;
        return;
    }
    const std::string path = FoundOrJoined(topoPath);
    const int loaded =
        path.empty() ? -1
                     : m_hooks.LoadTopoFile(path, m_li.setIndex, m_li.lineIndex, m_row->numTraces);
    if (path.empty())
        m_result.errors +=
            FormatC("Error Loading %s\n", CLineFileFinder::Join(m_folder, topoPath).c_str());
    m_row->topoStatus = loaded == 0 ? GFS_LOADED : GFS_FAILED;
    m_row->topoFileName = ".\\" + topoPath;
}

void CGridRowBuild::LoadGpsFile(const ORQ::CKvdDataBlockInterface::SFileInfo &entry) {
    const std::string entryPath = std::string(entry.path) + ".GPS";
    if (TracesUnknown()) {
        m_row->gpsStatus = GFS_FAILED;
        m_row->gpsFileName = ".\\" + entryPath;
        return;
    }
    std::string loadErrors;
    const std::string path = FoundOrJoined(entryPath);
    const int fixes = path.empty() ? -1
                                   : m_hooks.LoadGpsFile(path, m_li.setIndex, m_li.lineIndex,
                                                         m_row->numTraces, loadErrors);
    if (path.empty())
        loadErrors =
            FormatC("Error Loading %s", CLineFileFinder::Join(m_folder, entryPath).c_str());
    m_row->gpsStatus = fixes >= 2 ? GFS_LOADED : fixes >= 0 ? GFS_FEW_FIXES : GFS_FAILED;
    if (!loadErrors.empty())
        m_result.errors += loadErrors + "\n";
    m_row->gpsFileName = ".\\" + entryPath;
}

void CGridRowBuild::FindFilesBeside() {
    if (TracesUnknown())
        return;
    SGridInfo &row = *m_row;
    const ORQ::STamsel *hd = m_headerLoaded ? m_header->GetTamsel() : nullptr;
    // The GPS file beside the trace file; the line's GPS is loaded from it only when it exists
    // (an empty path keeps what the GPS data already holds for the line).
    const std::string gpsFound = m_finder.FindOwn(m_folder, m_relative + ".GPS", m_lineKey);
    if (row.gpsStatus == GFS_NONE || row.gpsStatus == GFS_FAILED) {
        if (!gpsFound.empty()) {
            row.gpsStatus = GFS_BESIDE;
            if (m_hooks.AskImportGps() && m_hooks.AttachGps(row))
                m_result.gpsAttached = true;
        } else if (hd && hd->m_gpsType == GPS_LATLONG) {
            if (m_hooks.AskImportGps()) {
                m_hooks.RecoverGps(row);
                if (row.gpsStatus == GFS_BESIDE && m_hooks.AttachGps(row))
                    m_result.gpsAttached = true;
            } else {
                row.gpsStatus = GFS_IN_TRACES;
            }
        }
    }
    // Topography as the GPS: a file beside the trace file can be attached, elevations in the
    // line's headers can be recovered into one.
    if (row.topoStatus == GFS_NONE || row.topoStatus == GFS_FAILED) {
        if (!m_finder.FindOwn(m_folder, m_relative + ".CTP", m_lineKey).empty())
            row.topoStatus = GFS_BESIDE;
        else if (hd && (hd->m_elevation.x != 0 || hd->m_elevation.y != 0))
            row.topoStatus = GFS_IN_TRACES;
    }
    if (hd &&
        (row.gpsStatus == GFS_NONE || row.gpsStatus == GFS_BESIDE || row.gpsStatus == GFS_FAILED))
        m_hooks.LoadLineGps(gpsFound, *m_header, m_dt1Path, m_dt1Traces, m_li.setIndex,
                            m_li.lineIndex, m_fi.odoStep, static_cast<int>(m_fi.dim2));
}

// Whether the rows' earlier headers (a load earlier in the operation, or an earlier load's)
// hold one for the row of dataFileName.
bool HasKnownHeader(const CGridRowBuilder::SInput &input, const std::string &dataFileName) {
    for (const RowHeaders *headers : {input.knownHeaders, input.earlierHeaders}) {
        if (!headers)
            continue;
        const auto found = headers->find(dataFileName);
        if (found != headers->end() && found->second.header && found->second.header->GetTamsel())
            return true;
    }
    return false;
}

// Reads the files of the radar rows' lines, in the rows' order, before the rows are built: all
// of a folder's lines with one look at it, several at once on a share. A row with an earlier
// header is left to its build, which takes that header where it still holds.
void ReadLines(const CGridRowBuilder::SInput &input, CLineFileFinder &finder, SPassReads &pass) {
    using Interface = ORQ::CKvdDataBlockInterface_V110;
    Interface *dbi = input.dbi;
    const int lineCount = dbi->GetNumLines(-1, LT_ANY);
    for (int i = 0; i < lineCount; ++i) {
        const int fileCount = dbi->GetFileCount(i, -1, LT_ANY, kByType);
        for (int j = 0; j < fileCount; ++j) {
            ORQ::CKvdDataBlockInterface::SFileInfo fi;
            if (dbi->GetFileInfo(&fi, j, i, LT_ANY, -1, kByType) != 1 ||
                !Interface::IsGPRData(fi.extension) ||
                Upper(fi.extension).find("GPS") != std::string::npos)
                continue;
            const std::string relative = fi.path;
            const std::string name =
                ".\\" + relative + ".dt1" + (fileCount > 1 ? " (+)" : std::string());
            if (pass.byFile.count(relative) || HasKnownHeader(input, name))
                continue;
            const std::string dt1 = finder.Find(input.projectFolder, relative + ".dt1");
            const std::string hd =
                dt1.empty() ? dt1 : finder.Find(input.projectFolder, relative + ".hd");
            if (hd.empty())
                continue;
            pass.byFile.emplace(relative,
                                pass.reads.Add(hd, dt1, finder.SharedListing(ORQ::FolderOf(hd)),
                                               finder.SharedListing(ORQ::FolderOf(dt1))));
        }
    }
    pass.reads.ReadAll(CLineReads::ReadersFor(input.projectFolder));
}

// On a share, the GPS files the project attaches to its lines are read before the rows are
// built, several at once, as their lines were: the rows' build then loads each as read.
void ReadGpsFilesAhead(const CGridRowBuilder::SInput &input, IGridLoadHooks &hooks,
                       CLineFileFinder &finder, SPassReads &pass) {
    const int readers = CLineReads::ReadersFor(input.projectFolder);
    if (readers <= 1)
        return;
    ORQ::CKvdDataBlockInterface_V110 *dbi = input.dbi;
    CGridRowBuilder::SResult unused;
    std::vector<std::string> paths;
    const int lineCount = dbi->GetNumLines(-1, LT_ANY);
    for (int i = 0; i < lineCount; ++i) {
        const int fileCount = dbi->GetFileCount(i, -1, LT_ANY, kByType);
        for (int j = 0; j < fileCount; ++j) {
            CGridRowBuild build(input, hooks, finder, pass, unused, i, j, fileCount);
            if (build.ReadEntry())
                build.AttachedGpsFiles(paths);
        }
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    hooks.ReadGpsFilesAhead(paths, readers);
}

// Lines the open names because an edit of one could not be told from an edit of another: names
// that differ in letter case alone (one line to Windows, which a copy of the project there
// cannot keep apart), and lines whose entries find the same trace file (a copy on a file system
// that ignores case folds x01.dt1 onto X01.dt1). Each pair is named once, in the order met.
class CLineClashes {
public:
    // A line of a set (its index, -2 outside sets); setName gives the set's name, asked only
    // for a line that is named.
    template <typename SetName> void Name(int set, const std::string &line, SetName setName) {
        const auto first =
            m_names.try_emplace(std::to_string(set) + '\x1f' + CGridSelection::Fold(line), line);
        if (first.second)
            return;
        const std::string name = setName();
        const std::string where = name.empty() ? std::string() : " (" + name + ")";
        const std::string &before = first.first->second;
        if (before == line)
            m_text += FormatC(CGridRowBuilder::kSameNamesFormat, line.c_str(), where.c_str());
        else
            m_notes += FormatC(CGridRowBuilder::kCaseNamesFormat, before.c_str(), line.c_str(),
                               where.c_str());
    }
    // The trace file a row of a line found; line counts the lines of the walk.
    void TraceFile(const std::string &path, int line, const std::string &name) {
        if (path.empty())
            return;
        const auto first = m_files.try_emplace(path, line, name);
        if (first.second || first.first->second.first == line)
            return;
        m_text += FormatC(CGridRowBuilder::kSharedFileFormat, first.first->second.second.c_str(),
                          name.c_str(), path.c_str());
    }
    const std::string &Text() const { return m_text; }
    const std::string &Notes() const { return m_notes; }
    // Room for the lines of a walk, so that the tables grow once.
    void Reserve(size_t lines) {
        m_names.reserve(lines);
        m_files.reserve(lines);
    }

private:
    std::unordered_map<std::string, std::string> m_names; // set and folded name -> first name
    std::unordered_map<std::string, std::pair<int, std::string>> m_files; // path -> first line
    std::string m_text;
    std::string m_notes; // names that differ in letter case alone
};

// The names the lines of the project give their files, from the files' entries.
CLineFileNames LineFileNames(ORQ::CKvdDataBlockInterface_V110 &dbi, int lineCount) {
    CLineFileNames names;
    for (int i = 0; i < lineCount; ++i) {
        ORQ::CKvdDataBlockInterface::SLineInfo line;
        if (dbi.GetLineInfo(&line, i, LT_ANY, -1, kByType) != 1)
            continue;
        ORQ::CKvdDataBlockInterface::SLineSetInfo set;
        if (line.setIndex >= 0)
            dbi.GetLineSet(&set, line.setIndex);
        const std::string key =
            CLineFileNames::LineKey(line.setIndex >= 0 ? std::string(set.name) : "", line.name);
        const int files = dbi.GetFileCount(i, -1, LT_ANY, kByType);
        for (int j = 0; j < files; ++j) {
            ORQ::CKvdDataBlockInterface::SFileInfo entry;
            if (dbi.GetFileInfo(&entry, j, i, LT_ANY, -1, kByType) == 1)
                names.Add(entry.path, key,
                          ORQ::CKvdDataBlockInterface_V110::IsGPRData(entry.extension));
        }
    }
    return names;
}

} // namespace

// CLineFileFinder

const ORQ::CFolderListing &CLineFileFinder::Listing(const std::string &folder) {
    // A load asks of the same folder line after line.
    if (m_last && m_lastFolder == folder)
        return *m_last;
    auto found = m_listings.find(folder);
    if (found == m_listings.end())
        found = m_listings.emplace(folder, std::make_shared<ORQ::CFolderListing>(folder)).first;
    m_lastFolder = folder;
    m_last = found->second.get();
    return *found->second;
}

std::shared_ptr<const ORQ::CFolderListing>
CLineFileFinder::SharedListing(const std::string &folder) {
    Listing(folder);
    return m_listings.at(folder);
}

std::string CLineFileFinder::Find(const std::string &folder, const std::string &relative) {
    using ORQ::CFolderListing;
    std::string path = WithSlash(folder);
    const CFolderListing *last = nullptr;
    CFolderListing::EType type = CFolderListing::TYPE_NONE;
    bool any = false;
    for (size_t begin = 0; begin < relative.size();) {
        size_t end = relative.find_first_of("\\/", begin);
        if (end == std::string::npos)
            end = relative.size();
        if (end > begin) {
            const std::string part = relative.substr(begin, end - begin);
            if (any)
                path += '/';
            any = true;
            last = nullptr;
            if (part == "." || part == "..") {
                path += part;
            } else {
                last = &Listing(path.size() > 1 ? path.substr(0, path.size() - 1) : "/");
                const std::string name = last->Find(part, &type);
                if (name.empty())
                    return std::string();
                path += name;
            }
        }
        begin = end + 1;
    }
    if (!any)
        return std::string();
    if (!last)
        return IsRegularFile(path) ? path : std::string();
    switch (type) {
    case CFolderListing::TYPE_FILE:
        return path;
    case CFolderListing::TYPE_UNKNOWN:
        return IsRegularFile(path) ? path : std::string();
    default:
        return std::string();
    }
}

std::string CLineFileFinder::FindOwn(const std::string &folder, const std::string &relative,
                                     const std::string &line, bool *refused) {
    if (refused)
        *refused = false;
    const std::string path = Find(folder, relative);
    if (path.empty() || !m_names)
        return path;
    const std::vector<std::string> parts = PathParts(relative);
    const std::string &asked = parts.back();
    const std::string found = ORQ::LeafOf(path);
    const bool exact = found == asked || found == ORQ::PathToFileSystemSpelling(asked) ||
                       found == ORQ::TextToFileName(asked);
    std::string stem;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        stem += parts[i] + '/';
    stem += ORQ::StemOf(ORQ::FileNameToText(found));
    if (!m_names->IsOthers(stem, line, exact))
        return path;
    if (refused)
        *refused = true;
    return std::string();
}

std::string CLineFileFinder::Join(const std::string &folder, const std::string &relative) {
    std::string path = WithSlash(folder);
    std::vector<std::string> parts = PathParts(relative);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            path += '/';
        path += ORQ::PathToFileSystemSpelling(parts[i]);
    }
    return path;
}

// CCarriedHeaders

void CCarriedHeaders::Keep(RowHeaders &&headers, unsigned long filesWrittenAtRead) {
    m_headers = std::move(headers);
    m_filesWrittenAt = filesWrittenAtRead;
}

RowHeaders CCarriedHeaders::TakeInSameOperation() {
    RowHeaders taken;
    taken.swap(m_headers);
    if (ORQ::FileReplacementsBegun() != m_filesWrittenAt)
        taken.clear();
    return taken;
}

void CCarriedHeaders::Forget() {
    m_headers.clear();
}

// CGridRowBuilder

std::string CGridRowBuilder::CutErrors(const std::string &errors) {
    if (errors.size() <= kErrorTextLimit)
        return errors;
    return errors.substr(0, kErrorTextLimit) + "...";
}

std::string CGridRowBuilder::SelectionKey(const SGridInfo &row) {
    std::string file = row.dataFileName;
    size_t plus = file.find(" (+)");
    if (plus != std::string::npos && plus > 0)
        file.erase(plus, 4);
    return row.gridName + "," + file;
}

bool CGridRowBuilder::IsInFolder(const std::string &path, const std::string &folder) {
    std::string base = folder;
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    return path.size() > base.size() + 1 && path.compare(0, base.size(), base) == 0 &&
           (path[base.size()] == '/' || path[base.size()] == '\\');
}

std::string CGridRowBuilder::RelativeName(const std::string &path, const std::string &folder) {
    std::string base = folder;
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    // The name is stored in the project: the program's text of it.
    std::string rest =
        ORQ::FileNameToText(IsInFolder(path, base) ? path.substr(base.size()) : "/" + path);
    for (char &c : rest)
        if (c == '/')
            c = '\\';
    return "." + rest;
}

bool CGridRowBuilder::SameSelectionKey(const std::string &a, const std::string &b) {
    return a.size() == b.size() && CGridSelection::Fold(a) == CGridSelection::Fold(b);
}

bool CGridRowBuilder::FileHasFiducial(const ORQ::CKvdDataBlockInterface_V110 &dbi, int set,
                                      int line, int file) {
    ORQ::CKvdDataBlock_V110::CDataFile::SFidComment fid;
    return dbi.GetFidComment(&fid, set, line, file, 0, LT_ANY, kByType);
}

bool CGridRowBuilder::FiducialsPresent(const ORQ::CKvdDataBlockInterface_V110 &dbi) {
    const int lines = dbi.GetNumLines(-1, LT_ANY);
    for (int i = 0; i < lines; ++i) {
        ORQ::CKvdDataBlockInterface::SLineInfo line;
        if (dbi.GetLineInfo(&line, i, LT_ANY, -1, kByType) != 1)
            continue;
        const int count = dbi.GetFileCount(i, -1, LT_ANY, kByType);
        for (int j = 0; j < count; ++j)
            if (FileHasFiducial(dbi, line.setIndex, line.lineIndex, j))
                return true;
    }
    return false;
}

CGridRowBuilder::SResult CGridRowBuilder::Build(const SInput &input, IGridLoadHooks &hooks) {
    SResult result;
    result.frameUnit = input.frameUnit;
    result.displayUnit = input.displayUnit;
    ORQ::CKvdDataBlockInterface_V110 *dbi = input.dbi;
    if (!dbi)
        return result;

    dbi->SetStepSizeTolerance(input.stepTolerance);
    // A line another program keeps busy is waited for once in the whole load (or in the command
    // the load is part of), however often its rows and attached files read it.
    ORQ::CLineCommand command;
    result.filesWrittenAtRead = ORQ::FileReplacementsBegun();
    const int lineCount = dbi->GetNumLines(-1, LT_ANY);
    const CLineFileNames names = LineFileNames(*dbi, lineCount);
    CLineFileFinder finder(&names);
    SPassReads pass;
    ReadLines(input, finder, pass);
    ReadGpsFilesAhead(input, hooks, finder, pass);
    std::set<std::string> lineFolders;
    result.headers.reserve(static_cast<size_t>(std::max(lineCount, 0)));
    std::string unplaced;
    CLineClashes clashes;
    clashes.Reserve(static_cast<size_t>(std::max(lineCount, 0)));
    for (int i = 0; i < lineCount; ++i) {
        ORQ::CKvdDataBlockInterface::SLineInfo line;
        const bool known = dbi->GetLineInfo(&line, i, LT_ANY, -1, kByType) == 1;
        if (known && !line.placed)
            unplaced += (unplaced.empty() ? "" : ", ") + line.name;
        if (known)
            clashes.Name(line.setIndex, line.name, [&] {
                ORQ::CKvdDataBlockInterface::SLineSetInfo set;
                if (line.setIndex >= 0)
                    dbi->GetLineSet(&set, line.setIndex);
                return std::string(set.name);
            });
        const int fileCount = dbi->GetFileCount(i, -1, LT_ANY, kByType);
        for (int j = 0; j < fileCount; ++j) {
            BusyTick();
            CGridRowBuild build(input, hooks, finder, pass, result, i, j, fileCount);
            if (!build.ReadEntry())
                continue;
            build.ReadHeader();
            clashes.TraceFile(build.TraceFile(), i, line.name);
            if (!build.HeaderFolder().empty())
                lineFolders.insert(build.HeaderFolder());
            build.CompareStepInForce();
            build.FillLine();
            build.RegisterLine();
            build.LoadAttachedFiles();
            // GPS and topography entries of a line, and files that are not radar data, have no
            // row of their own.
            if (!build.IsRadarFile())
                continue;
            build.FindFilesBeside();
            result.rows.push_back(build.TakeRow());
        }
    }
    // Temporary files that killed writes of line files left behind go, once per folder (each
    // line's own pending replacement was finished when its header was read).
    for (const std::string &folder : lineFolders)
        ORQ::TidyReplacementFolder(finder.Listing(folder), ORQ::kLineFileExtensions);
    if (ORQ::FileReplacementsBegun() != result.filesWrittenAtRead)
        result.headers.clear();
    // First in the list, so that the cut of a long list never drops these names.
    result.errors = clashes.Text() + result.errors;
    result.notes = clashes.Notes();
    if (!unplaced.empty())
        result.errors = kUnplacedLines + unplaced + "\n" + result.errors;
    command.Say();
    return result;
}
