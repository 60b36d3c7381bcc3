/*
 * Loads a radar line's trace file into a block of 16-bit words and answers reads of samples, trace
 * headers, counts, fiducials and skipped traces from it. Load checks the header's trace and sample
 * counts, resolves the path and finishes any pending replacement of the line's files before
 * reading, then fills the fiducial and skip lists from the trace headers. Each trace sits on axis
 * 0 as 64 header words at indices -64..-1 followed by its samples, so header reads use sample -64.
 * The TraceCapacity functions measure a file on disk to tell how many whole traces it can hold for
 * a given sample count.
 */
#include "Tamsel/DT1File.h"

#include "Tamsel/LinePath.h"
#include "Tamsel/Tamsel.h"
#include "orq_utils/storage/FolderListing.h"
#include "orq_utils/MessageSink.h"
#include "orq_utils/storage/PendingReplacement.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>
#include <sys/stat.h>

namespace {

// Every index and size handed to the block must fit in an int, so this is the bound checked before
// each narrowing cast.
constexpr long kMaxCount = std::numeric_limits<int32_t>::max();

// Rounds a fractional index to the nearest integer; false for a value no index
// can have.
bool RoundIndex(double x, long &out) {
    // Halves round up, so 2.5 gives 3 and -2.5 gives -2; the negated range test also rejects NaN,
    // for which both comparisons are false.
    const double r = std::floor(x + 0.5);
    if (!(r >= -double(kMaxCount) && r <= double(kMaxCount)))
        return false;
    out = static_cast<long>(r);
    return true;
}

// A null path becomes empty so that it can still be joined into message text.
std::string DisplayPath(const char *path) {
    return path ? path : "";
}

} // namespace

int CDT1File::Load(const char *path, long traces, long points) {
    if (traces <= 0 || points <= 0) {
        ORQ::ShowMessage("The trace file " + DisplayPath(path) +
                             " was not loaded: its header gives no traces or no samples per "
                             "trace (traces " +
                             std::to_string(traces) + ", samples " + std::to_string(points) + ").",
                         ORQ::MB_OK | ORQ::MB_ICONERROR);
        return -2;
    }
    // The block is addressed with 32-bit steps: refuse what a damaged header
    // would blow up.
    const long double bytes = static_cast<long double>(traces) * (points + 64.0L) * 2.0L;
    // Each trace takes (points + 64) * 2 bytes: 1000 traces of 500 samples need 1000 * 564 * 2 =
    // 1,128,000 bytes. The product is taken in long double so that it cannot overflow before the
    // comparison.
    if (traces > kMaxCount || points > kMaxCount - 64 || bytes > kMaxCount) {
        ORQ::ShowMessage("The trace file " + DisplayPath(path) +
                             " was not loaded: its header gives " + std::to_string(traces) +
                             " traces of " + std::to_string(points) +
                             " samples, more than a trace file can hold.",
                         ORQ::MB_OK | ORQ::MB_ICONERROR);
        return -2;
    }
    // Cleared first so that a failed load leaves no file name behind.
    m_fileName.clear();
    const std::string resolved = ORQ::ResolveLinePath(DisplayPath(path));
    // A replacement of the line's files that a killed write left part-way is finished first.
    ORQ::FinishPendingReplacementOf(resolved, ORQ::kLineFileExtensions);
    const int result = m_block.LoadTraceBlock(resolved.c_str(), static_cast<int>(traces),
                                              static_cast<int>(points));
    // Result 2 still counts as loaded: only the warning is shown, and the block is kept.
    if (result == 2) {
        m_lastMessage = "Number of data points in .DT1 file exceeds \"Traces x "
                        "Points per Trace\" "
                        "defined in .HD file.\nOnly " +
                        std::to_string(traces) +
                        " traces will be loaded\nNote: File maybe corrupted.";
        ORQ::ShowMessage(m_lastMessage, ORQ::MB_OK | ORQ::MB_ICONWARNING);
    } else if (result != 0) {
        m_block.Release();
        m_fiducials.clear();
        m_skipTraces.clear();
        if (result < 1) {
            std::string reason;
            // A code below -300 carries an errno as -300 - code, so -302 is reported as errno 2.
            if (result == -9999)
                reason = "there is not enough memory for it";
            else if (result < -300)
                reason = std::strerror(-300 - result);
            else
                reason = "it could not be read (empty or unreadable)";
            ORQ::ShowMessage("Unable to load the trace file " + resolved + ": " + reason + ".",
                             ORQ::MB_OK | ORQ::MB_ICONERROR);
            return -2;
        }
        // A positive code other than 2 is a short file: it returns -1 rather than the -2 of an
        // unreadable one.
        ORQ::ShowMessage("The trace file " + resolved + " is shorter than its header says (" +
                             std::to_string(traces) + " traces of " + std::to_string(points) +
                             " samples); it may be truncated and was not loaded.",
                         ORQ::MB_OK | ORQ::MB_ICONERROR);
        return -1;
    }
    m_fileName = resolved;
    ImportFiducials();
    return 0;
}

int CDT1File::Save(const char *, bool) {
    return -1;
}

long long CDT1File::WholeTraces(long long bytes, long points) {
    if (bytes < 0)
        return -1;
    // A header without samples still has 128 bytes of trace header per trace.
    points = points < 0 ? 0 : points;
    // With 500 samples per trace, 1,128,000 bytes hold 1,128,000 / 1128 = 1000 traces; a trailing
    // partial trace is dropped by the integer division.
    return bytes / ((static_cast<long long>(points) + 64) * 2);
}

long long CDT1File::TraceCapacity(const char *path, long points) {
    // A null path, an oversized sample count, a failed stat or anything other than a regular file
    // all give -1.
    if (!path || points > kMaxCount)
        return -1;
    const std::string resolved = ORQ::ResolveLinePath(path);
    ORQ::FinishPendingReplacementOf(resolved, ORQ::kLineFileExtensions);
    struct stat st {};
    if (::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return WholeTraces(static_cast<long long>(st.st_size), points);
}

long long CDT1File::TraceCapacity(const std::string &path, long points,
                                  const ORQ::CFolderListing &folder) {
    if (points > kMaxCount)
        return -1;
    ORQ::FinishPendingReplacementOf(path, folder, ORQ::kLineFileExtensions);
    // A path of another folder, or a name the listing lacks, is measured as a single file is.
    const std::string leaf = folder.EntryOf(path);
    // A folder entry the listing has but cannot size is passed on as -1, which WholeTraces returns
    // unchanged.
    if (leaf.empty())
        return TraceCapacity(path.c_str(), points);
    const long long size = folder.SizeOf(leaf);
    if (size < 0 && !folder.Has(leaf))
        return TraceCapacity(path.c_str(), points);
    return WholeTraces(size, points);
}

void CDT1File::ImportFiducials() {
    m_fiducials.clear();
    m_skipTraces.clear();
    if (!m_block.Holds())
        return;
    const auto &traceAxis = m_block.Axes().m_axis[1];
    // Runs over the whole loaded trace range; a trace whose header cannot be addressed is passed
    // over.
    for (int t = traceAxis.m_first; t <= traceAxis.m_last; ++t) {
        const char *header = m_block.At(-64, t, 0);
        if (!header)
            continue;
        float flag = 0;
        // Copied out instead of read through a cast, since the header bytes need not be aligned
        // for a float.
        std::memcpy(&flag, header + offsetof(DT1TraceHeader, m_commentFlag), sizeof flag);
        const bool skip =
            (static_cast<uint8_t>(header[offsetof(DT1TraceHeader, m_flags)]) & DT1_SKIP_TRACE) != 0;
        // The flag counts when it truncates to 1 (1.0 up to but not including 2.0).
        if (flag >= 1.0f && flag < 2.0f) {
            const char *text = header + offsetof(DT1TraceHeader, m_comment);
            const std::string comment(text, ::strnlen(text, sizeof(DT1TraceHeader::m_comment)));
            // A "SKIP" comment on a trace marked skipped, or any "SKIPPED" comment, is not a
            // fiducial; the trace still joins the skip list below.
            const bool skipNote =
                (skip && comment.size() == 4 && ::strcasecmp(comment.c_str(), "SKIP") == 0) ||
                (comment.size() == 7 && ::strcasecmp(comment.c_str(), "SKIPPED") == 0);
            if (!skipNote)
                m_fiducials.push_back({comment, t});
        }
        if (skip)
            m_skipTraces.push_back(t);
    }
}

bool CDT1File::GetRawData(short &out, long trace, long sample) {
    // Negative samples are allowed so that the 64 header words before a trace's samples can be
    // read too.
    if (trace < 0 || trace > kMaxCount || sample < -kMaxCount || sample > kMaxCount)
        return false;
    const char *p = m_block.At(static_cast<int>(sample), static_cast<int>(trace), 0);
    if (!p)
        return false;
    std::memcpy(&out, p, sizeof out);
    return true;
}

bool CDT1File::GetRawData(short &out, double trace, double sample) {
    long t = 0, s = 0;
    if (!RoundIndex(trace, t) || !RoundIndex(sample, s))
        return false;
    return GetRawData(out, t, s);
}

DT1TraceHeader *CDT1File::GetTraceHdrPtr(long trace) {
    if (trace < -kMaxCount || trace > kMaxCount)
        return nullptr;
    return reinterpret_cast<DT1TraceHeader *>(m_block.At(-64, static_cast<int>(trace), 0));
}

DT1TraceHeader *CDT1File::GetTraceHdrPtr(double trace) {
    long t = 0;
    return RoundIndex(trace, t) ? GetTraceHdrPtr(t) : nullptr;
}

bool CDT1File::GetDataCdp(ClvrDataPtr &out, ECdpType type) const {
    static const char kinds[] = {'A', 'H', 'T'};
    // Types 0, 1 and 2 choose the kinds 'A', 'H' and 'T'; a view counts as made only when
    // MakeTraceView returns 1.
    if (type < 0 || type > 2)
        return false;
    return out.MakeTraceView(m_block, kinds[type]) == 1;
}

unsigned long CDT1File::TrcCnt() {
    if (!m_block.Holds())
        return 0;
    const auto &ax = m_block.Axes().m_axis[1];
    // Widened to 64 bits so that last - first + 1 cannot overflow an int.
    return static_cast<unsigned long>(int64_t(ax.m_last) - ax.m_first + 1);
}

unsigned long CDT1File::SmpCnt() {
    if (!m_block.Holds())
        return 0;
    const auto &ax = m_block.Axes().m_axis[0];
    // Axis 0 also spans the 64 header words: from -64 to 499 gives 499 + 64 - 63 = 500 samples.
    return static_cast<unsigned long>(int64_t(ax.m_last) - ax.m_first - 63);
}

int CDT1File::GetSkipTraceIndex(int i) const {
    // Any index outside the list gives -1.
    return (i >= 0 && i < GetSkipTraceCount()) ? m_skipTraces[static_cast<size_t>(i)] : -1;
}

CDT1File::SFiducialData CDT1File::GetFiducial(int i) const {
    // Any index outside the list gives a default-built SFiducialData.
    return (i >= 0 && i < GetFiducialCount()) ? m_fiducials[static_cast<size_t>(i)]
                                              : SFiducialData();
}
