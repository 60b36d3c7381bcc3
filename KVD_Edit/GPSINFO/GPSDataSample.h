#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orq_utils/Str.h"

class CGPSInfo;
class CGpsFileMemo;

namespace ORQ {
class CFileGroupReplacement;
class Tamsel;
} // namespace ORQ

// What became of one line's write-back, told once it is known: the error text of
// CGPSDataSample::WriteToLineFiles, empty when the line's files were written or there was
// nothing to write.
using LineWriteDone = std::function<void(const ORQ::CStr &error)>;

// Reads a line's GPS positions and elevations into the document's GPS data (GPS text files of
// "Trace #" lines and "$GPGGA" sentences, the positions in the .dt1 trace headers, position and
// elevation text files) and writes them back into the line's .hd and .dt1 files. It holds no
// data: callers build one where they need it and pass the document's CGPSInfo to every call.
class CGPSDataSample {
public:
    CGPSDataSample() = default;
    virtual ~CGPSDataSample() = default;

    // Registers a line with at least points for traces 1 to traces and names it; -1.
    int AddLine(CGPSInfo *gps, int set, int orientation, int line, double step, int traces,
                const char *name);

    // Reads a GPS file into the line: raw fixes into source 2 (source 1 only when
    // traceLayerOnly), every trace of source 1 filled by interpolation between fixes and
    // copies before the first and after the last. Returns the number of fixes with a position
    // (duplicates included), or -1 when the file does not open. Problems are appended to
    // errors. With memo, the fixes of a file that memo kept unchanged since, read for as many
    // traces under the same zone choice, are stored as the read of them gave them, without
    // reading and converting them again; a file read is kept there.
    int LoadGpsFile(CGPSInfo *gps, const char *path, int set, int line, int traces,
                    ORQ::CStr &errors, bool traceLayerOnly, CGpsFileMemo *memo = nullptr);

    // The line's trace layer: from the trace headers when the header's GPS type is 3
    // (latitude/longitude), else from the GPS file when one is named, else from the raw fixes
    // already held. 0, or -1 when the trace file cannot be read. When errors is given, problems
    // of the trace file or the GPS file are appended to it. traceFile, when given, is the line's
    // trace file as the caller found it and traceCapacity the whole traces it holds (-1 when it
    // could not be measured): neither is looked for or measured again.
    int LoadLineGps(CGPSInfo *gps, const char *gpsPath, const ORQ::Tamsel *header, int set,
                    int line, int traces, ORQ::CStr *errors = nullptr,
                    const std::string *traceFile = nullptr, long long traceCapacity = -1);

    // Reads a position/elevation file (optional "# " header ending at "# POSITION", then lines
    // "trace,elevation"). 0 on success; -1 the file does not open; -2 a data line without
    // exactly one comma; -3 a trace number below 1 or below the one before.
    int LoadTopoFile(CGPSInfo *gps, const char *path, int set, int line, int traces,
                     bool traceLayerOnly);

    // Writes the raw fixes (gpsMode: positions and GPS elevations; else topography) of the line
    // into the trace headers of dt1Path and records in the header hdPath what was added; with
    // clear, removes that kind of data instead. Both files are replaced together or not at
    // all. Returns the error text, empty on success. progress, when given, is called again and
    // again on the way (each block of the trace file read or written, each few hundred traces),
    // so that a long line keeps the windows alive. Each error names the file and gives the
    // system's reason on a line below.
    // While a CLineWritesTogether is open, the line waits there for its commit (the result is
    // then empty) and an error met before is noted there as well. done, when given, is told what
    // became of the line once it is known: at once, or at that commit.
    ORQ::CStr WriteToLineFiles(CGPSInfo *gps, const char *hdPath, const char *dt1Path, bool gpsMode,
                               int set, int line, bool clear, bool gpsElevation,
                               const std::function<void()> &progress = {},
                               const LineWriteDone &done = {});
    // Whether the last WriteToLineFiles left its line because another program kept it busy.
    bool LineWasBusy() const { return m_lineBusy; }

private:
    // How often a write-back reads and writes its line at most while other programs keep writing
    // it between its read and its commit.
    static constexpr int kLineRewrites = 8;
    // One read-change-write of the line under group's hold; the error text, empty on success.
    // commit false: the group is left to commit once its files are written (wrote tells
    // whether there are any: a merge that finds nothing to write leaves the line as it is).
    ORQ::CStr WriteLineOnce(ORQ::CFileGroupReplacement &group, CGPSInfo *gps, const char *hdPath,
                            const char *dt1Path, bool gpsMode, int set, int line, bool clear,
                            bool gpsElevation, const std::function<void()> &progress,
                            bool commit = true, bool *wrote = nullptr);

    bool m_lineBusy = false;
};

// The write-backs of many lines in one command, committed together: while one is open on a
// thread (the innermost), each line's new files are written and flushed beside it, and their
// commit waits here until kBatch lines wait (ORQ::CFileGroupReplacement::CommitTogether). Each
// line's files are still old or new, never a mix; the folder is flushed once a step for the
// many, where a line alone flushes it three times: those flushes are most of the time a
// write-back of every line takes. A line another program wrote after its read is written again
// alone, over what that program wrote, as a write of it alone would.
class CLineWritesTogether {
public:
    CLineWritesTogether();
    // Commits what still waits; its errors are lost (call Finish to have them).
    ~CLineWritesTogether();
    CLineWritesTogether(const CLineWritesTogether &) = delete;
    CLineWritesTogether &operator=(const CLineWritesTogether &) = delete;

    // The innermost one open on this thread, or null.
    static CLineWritesTogether *Current();
    // Takes the group of one line's files, written and finished, to commit (hdName: the header
    // as the errors name it); rewrite writes the line again alone, for a line changed meanwhile.
    // done, when given, is told the line's outcome at its commit.
    void Add(std::unique_ptr<ORQ::CFileGroupReplacement> group, const std::string &hdName,
             std::function<ORQ::CStr(bool &busy)> rewrite, LineWriteDone done = {});
    // Notes the error of a line of the command that failed before its commit (the read of its
    // files, or of the file to be written into them; the writing of its files): it is listed
    // with the commits' failures.
    void NoteFailure(const std::string &error);
    // Whether a commit failed otherwise than for a line another program kept busy: a command
    // over many lines stops there, as it stops at a line that failed alone.
    bool Failed() const { return m_failed; }
    // Commits what waits; the errors of every line that failed so far, in the words of
    // WriteToLineFiles.
    std::string Finish();
    // Those errors, one for each line that failed.
    const std::vector<std::string> &Failures() const { return m_failures; }

    // How many lines wait at most: each keeps three descriptors open.
    static constexpr size_t kBatch = 64;

private:
    void Commit();

    struct SWaiting {
        std::unique_ptr<ORQ::CFileGroupReplacement> group;
        std::string hdName;
        std::function<ORQ::CStr(bool &busy)> rewrite;
        LineWriteDone done;
    };
    std::vector<SWaiting> m_waiting;
    std::vector<std::string> m_failures;
    bool m_failed = false;
    CLineWritesTogether *m_outer;
};
