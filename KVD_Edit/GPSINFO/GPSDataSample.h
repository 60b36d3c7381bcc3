#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "orq_utils/Str.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/FileStamp.h"

class CGPSInfo;
class CGpsFileMemo;

namespace ORQ {
class CFolderListing;
class Tamsel;
} // namespace ORQ

// What became of one line's write-back, told once it is known: the error text of
// CGPSDataSample::WriteToLineFiles, empty when the line's files were written or there was
// nothing to write.
using LineWriteDone = std::function<void(const ORQ::CStr &error)>;

// The text of GPS files read ahead of their loads, each with the state of its file when read:
// a load over a network share reads its lines' GPS files several at once, then loads each
// from here instead of waiting for its requests one after another.
class CGpsFilesReadAhead {
public:
    struct SText {
        bool read = false; // false: the file did not open or read, or is no plain file
        std::vector<std::string> lines;
        ORQ::CFileStamp stamp;
    };
    // Reads the file at path (as found on disk). Thread-safe: reads of several files run at once.
    static SText Read(const std::string &path);
    // Keeps text as the read of the file at path.
    void Keep(const std::string &path, SText text) { m_texts[path] = std::move(text); }
    // The read of the file at path; nullptr when it was not read ahead.
    const SText *Find(const std::string &path) const;
    void Clear() { m_texts.clear(); }

private:
    std::unordered_map<std::string, SText> m_texts;
};

// Reads a line's GPS positions and elevations into the document's GPS data (GPS text files of
// "Trace #" lines and "$GPGGA" sentences, the positions in the .dt1 trace headers, position and
// elevation text files) and writes them back into the line's .hd and .dt1 files. It holds no
// data: callers build one where they need it and pass the document's CGPSInfo to every call.
class CGPSDataSample {
public:
    CGPSDataSample() = default;
    virtual ~CGPSDataSample() = default;

    // How the line writes (and the reads of a line's pair) wait for another writer of a line,
    // and the faults a test injects into the writes; the program's unless set.
    void SetLineWriteOptions(ORQ::CFileGroupReplacement::SOptions options) {
        m_lineWrites = std::move(options);
    }
    const ORQ::CFileGroupReplacement::SOptions &LineWriteOptions() const { return m_lineWrites; }
    // For a write made again after another program wrote the line or kept it busy: a line whose
    // files hold already what the write would put there (the other program wrote the same
    // values) is left as it is, and counts as written.
    void LeaveIfHeld() { m_leaveIfHeld = true; }

    // Registers a line with at least points for traces 1 to traces and names it; -1.
    int AddLine(CGPSInfo *gps, int set, int orientation, int line, double step, int traces,
                const char *name);

    // Reads a GPS file into the line: raw fixes into source 2 (source 1 only when
    // traceLayerOnly), every trace of source 1 filled by interpolation between fixes and
    // copies before the first and after the last. Returns the number of fixes with a position
    // (duplicates included), or -1 when the file does not open. Problems are appended to
    // errors. With memo, the fixes of a file that memo kept unchanged since, read for as many
    // traces under the same zone choice, are stored as the read of them gave them, without
    // reading and converting them again; a file read is kept there. A file ahead read (path as
    // given) is taken from there, as it was read, and converted.
    int LoadGpsFile(CGPSInfo *gps, const char *path, int set, int line, int traces,
                    ORQ::CStr &errors, bool traceLayerOnly, CGpsFileMemo *memo = nullptr,
                    const CGpsFilesReadAhead *ahead = nullptr);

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
    // Whether the last WriteToLineFiles left its line, alone, for want of room for its new files
    // (IsFullDiskError): lines after it that fit are written all the same.
    bool LineLackedRoom() const { return m_lackedRoom; }
    // Of the last WriteToLineFiles: the bytes its line's new files take (0 when its files were
    // not read), and the errno of its failure (0 for none, or for one that had none).
    long long RoomNeeded() const { return m_roomNeeded; }
    int WriteError() const { return m_writeError; }

    // Whether a write refused with err ran out of room: the disk is full (ENOSPC), the user's
    // quota is spent (EDQUOT) or the file grew past the largest the storage or the process may
    // write (EFBIG). A storage that answers a full disk otherwise (fusefat: EPERM) reaches here
    // as ENOSPC: the file replacement takes its answer so (ORQ::WriteRefusal).
    static bool IsFullDiskError(int err);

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

    ORQ::CFileGroupReplacement::SOptions m_lineWrites;
    bool m_lineBusy = false;
    bool m_leaveIfHeld = false;
    bool m_lackedRoom = false;
    int m_writeError = 0;
    long long m_roomNeeded = 0;
};

// The write-backs of many lines in one command, committed together: while one is open on a
// thread (the innermost), each line's new files are written and flushed beside it, and their
// commit waits here until kBatch lines wait (ORQ::CFileGroupReplacement::CommitTogether). Each
// line's files are still old or new, never a mix; the folder is flushed once a step for the
// many, where a line alone flushes it three times: those flushes are most of the time a
// write-back of every line takes. A line another program wrote after its read is written again
// alone, over what that program wrote, as a write of it alone would.
//
// The new files of the waiting lines take room beside the old ones until their commit. A line
// whose new files find no room (IsFullDiskError) while others wait has those committed first
// (their old files then go) and is written again; from then on fewer lines wait at once, as many
// as fitted. A line that finds no room alone, or whose commit found none, is written again alone
// once the others are committed; one that fits nowhere is left unchanged and named, with the
// room its files need, in one entry of Failures().
//
// Lines of one command whose names find one pair of files (two names that differ in letter case
// on storage that ignores case) are written once: the first line that claims the files (Claim)
// writes them, the other is left as it is.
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
    // as the errors name it); rewrite writes the line again alone with the sample given (which
    // then tells why it failed), for a line changed meanwhile, kept busy, or whose commit found no
    // room.
    // done, when given, is told the line's outcome at its commit.
    void Add(std::unique_ptr<ORQ::CFileGroupReplacement> group, const std::string &hdName,
             std::function<ORQ::CStr(CGPSDataSample &sample)> rewrite, LineWriteDone done = {});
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
    // Those errors, one for each line that failed; after Finish, the lines left for want of room
    // come first, in one entry (NoRoomMessage).
    const std::vector<std::string> &Failures() const { return m_failures; }

    // Commits the lines that wait, ahead of time, for a line whose new files found no room
    // beside theirs; later commits take at most as many lines as waited. false when none
    // waited: the line found no room alone.
    bool MakeRoom();
    // Notes a line left unchanged for want of room (hdName: its header as the errors name it;
    // bytes: what its new files take; err: the system's reason, an IsFullDiskError value).
    void NoteNoRoom(const std::string &hdName, long long bytes, int err);

    // The path of the existing file at path (a line's file, its name found as ResolveLinePath
    // finds it) spelled as its folder lists it: on storage that ignores letter case every
    // spelling opens the file, and a file replaced under another spelling than its own would
    // take that spelling as its new name. Each folder is read once while this lives. path as it
    // is when its folder does not list the file.
    std::string AsListed(const std::string &path);
    // The spelling of path's file in listing (the listing of path's folder), or path.
    static std::string AsListedIn(const ORQ::CFolderListing &listing, const std::string &path);
    // Claims the files of a line (its header's path AsListed) for line (its name as messages
    // give it): empty when they are now the line's, else the line that claimed them before.
    std::string Claim(const std::string &hdFile, const std::string &line);

    // How many lines wait at most: each keeps three descriptors open.
    static constexpr size_t kBatch = 64;
    // How many lines without room the message names, before "and N more".
    static constexpr size_t kNoRoomShown = 10;
    // The message's words: the heading, then a line of each line left (its name, the room its
    // new files take in KB, the folder, the system's reason), then how many more there are.
    static constexpr const char *kNoRoomHeading =
        "There was no room for the new files of these lines; they were left unchanged:\n";
    static constexpr const char *kNoRoomLineFormat = "%s needs %lld KB free in %s: %s\n";
    static constexpr const char *kNoRoomMoreFormat = "and %d more\n";

    // The lines left for want of room.
    struct SNoRoom {
        std::string hdName;
        long long bytes = 0;
        int error = 0;
    };
    // The one message that names them (at most kNoRoomShown, then how many more); empty for none.
    static std::string NoRoomMessage(const std::vector<SNoRoom> &lines);

private:
    void Commit();

    struct SWaiting {
        std::unique_ptr<ORQ::CFileGroupReplacement> group;
        std::string hdName;
        std::function<ORQ::CStr(CGPSDataSample &sample)> rewrite;
        LineWriteDone done;
    };
    std::vector<SWaiting> m_waiting;
    std::vector<std::string> m_failures;
    std::vector<SNoRoom> m_noRoom;
    // How many lines wait at most: kBatch until lines found no room.
    size_t m_batch = kBatch;
    std::unordered_map<std::string, std::unique_ptr<ORQ::CFolderListing>> m_listings;
    std::unordered_map<std::string, std::string> m_claims; // header path -> line
    bool m_failed = false;
    CLineWritesTogether *m_outer;
};
