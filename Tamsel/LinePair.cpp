#include "Tamsel/LinePair.h"

#include "Tamsel/DT1File.h"
#include "Tamsel/LinePath.h"
#include "Tamsel/Tamsel.h"
#include "orq_utils/MessageSink.h"
#include "orq_utils/PathName.h"
#include "orq_utils/storage/FileGroupReplacement.h"
#include "orq_utils/storage/FileStamp.h"
#include "orq_utils/storage/PendingReplacement.h"
#include "orq_utils/storage/ReplacementLock.h"
#include "orq_utils/storage/ReplacementRecord.h"
#include "orq_utils/storage/StorageTraits.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ORQ {

namespace {

// The messages shown while it is installed, kept to be shown later or dropped: those of a read
// that turns out mixed are read again, and a person must not see them twice or at all.
class CHeldMessages : public IMessageSink {
public:
    CHeldMessages() : m_previous(SetMessageSink(this)) {}
    ~CHeldMessages() override { Restore(); }
    CHeldMessages(const CHeldMessages &) = delete;
    CHeldMessages &operator=(const CHeldMessages &) = delete;

    int Show(const std::string &text, const std::string &caption, unsigned style) override {
        m_messages.push_back({text, caption, style});
        return DefaultAnswer(style);
    }
    // Forgets what was kept.
    void Drop() { m_messages.clear(); }
    // Puts the sink found back.
    void Restore() {
        if (!m_installed)
            return;
        SetMessageSink(m_previous);
        m_installed = false;
    }
    // Shows what was kept, through the sink found.
    void Show() {
        Restore();
        for (const auto &m : m_messages)
            ShowMessage(m.text, m.style, m.caption);
        m_messages.clear();
    }

private:
    struct SMessage {
        std::string text, caption;
        unsigned style;
    };
    IMessageSink *m_previous;
    bool m_installed = true;
    std::vector<SMessage> m_messages;
};

// Both loads, each finishing a pending record of the line first.
int LoadBoth(const std::string &hdPath, const std::string &dt1Path, Tamsel &header,
             CDT1File &traces) {
    if (header.Load(hdPath.c_str(), ST_FILE) || !header.GetTamsel())
        return LINE_PAIR_NO_HEADER;
    const STamsel *hd = header.GetTamsel();
    return traces.Load(dt1Path.c_str(), hd->m_traces, hd->m_points) == 0 ? LINE_PAIR_LOADED
                                                                         : LINE_PAIR_NO_TRACES;
}

void ReportBusy(const std::string &hdPath, int waitedMs) {
    ShowMessage("The line " + StemOf(LeafOf(hdPath)) + " (" + hdPath +
                    ") was not read: " + CFileGroupReplacement::BusyText(hdPath, waitedMs) + ".",
                MB_OK | MB_ICONWARNING);
}

} // namespace

int LoadLinePair(const std::string &hdName, const std::string &dt1Name, Tamsel &header,
                 CDT1File &traces, int waitMs) {
    const std::string hdPath = ResolveLinePath(hdName);
    const std::string dt1Path = ResolveLinePath(dt1Name);
    // The messages of a read are shown once it is known to be whole: a mixed read is read again,
    // and says nothing.
    CHeldMessages kept;
    int result = LINE_PAIR_NO_HEADER;
    const ELinePairRead pair = ReadLinePair(
        hdPath, dt1Path, nullptr,
        [&](const CLinePairCheck &, int) {
            kept.Drop();
            result = LoadBoth(hdPath, dt1Path, header, traces);
            return true;
        },
        waitMs);
    if (pair == PAIR_READ_WHOLE) {
        kept.Show();
        return result;
    }
    kept.Drop();
    kept.Restore();
    header.GprClear();
    traces = CDT1File();
    ReportBusy(hdPath, waitMs);
    return LINE_PAIR_BUSY;
}

CLinePairCheck::CLinePairCheck(const std::string &hdPath, const std::string &dt1Path)
    : m_hdPath(hdPath), m_dt1Path(dt1Path), m_hd(IdentityOf(hdPath)), m_dt1(IdentityOf(dt1Path)) {
    // After the identities: a record found here was there within the read's check. A record
    // left alone holds the line's writers back: the files are read as they are.
    m_writing = FinishPendingReplacementOf(hdPath, kLineFileExtensions) == PENDING_BUSY;
}

bool CLinePairCheck::SIdentity::operator==(const SIdentity &o) const {
    return there == o.there && device == o.device && inode == o.inode && size == o.size &&
           mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec;
}

CLinePairCheck::SIdentity CLinePairCheck::IdentityOf(const std::string &path) {
    // Asked of the storage itself: a share's client (FUSE) keeps a file's attributes for a
    // while, and another computer's rename would go unseen; its reads also stop at the size it
    // kept, which this refreshes.
    struct statx st {};
    SIdentity id;
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_FORCE_SYNC,
                STATX_INO | STATX_SIZE | STATX_MTIME | STATX_TYPE, &st) != 0)
        return id;
    id.there = true;
    id.device = (static_cast<unsigned long long>(st.stx_dev_major) << 32) | st.stx_dev_minor;
    id.inode = st.stx_ino;
    id.size = st.stx_size;
    id.mtimeSec = st.stx_mtime.tv_sec;
    id.mtimeNsec = st.stx_mtime.tv_nsec;
    return id;
}

bool CLinePairCheck::Whole() const {
    return !m_writing && IdentityOf(m_hdPath) == m_hd && IdentityOf(m_dt1Path) == m_dt1;
}

bool CLinePairCheck::WholeWith(const CFileStamp &headerState) const {
    return Whole() && headerState.Compare(m_hdPath) == CFileStamp::FILE_UNCHANGED;
}

ELinePairRead ReadLinePair(const std::string &hdPath, const std::string &dt1Path,
                           const CFileStamp *headerState,
                           const std::function<bool(const CLinePairCheck &, int)> &read, int waitMs,
                           CLockLease &lease) {
    const std::string lockPath = ReplacementLockPath(hdPath);
    // This thread's own read-change-write of the line: no writer can come in.
    if (CReplacementLock::HeldHere(lockPath)) {
        const CLinePairCheck check(hdPath, dt1Path);
        return read(check, 0) ? PAIR_READ_WHOLE : PAIR_READ_STOPPED;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    const std::string recordPath = ReplacementRecordPath(hdPath);
    const std::string line = StemOf(LeafOf(hdPath));
    // Read once more past the deadline when the wait for the writers outlasted it and found them
    // gone: a writer of another computer whose lease ran out was waited for that long.
    bool oneMore = false;
    for (int n = 0;; ++n) {
        {
            const CLinePairCheck check(hdPath, dt1Path);
            if (!read(check, n))
                return PAIR_READ_STOPPED;
            if ((n == 0 && headerState) ? check.WholeWith(*headerState) : check.Whole())
                return PAIR_READ_WHOLE;
        }
        // A writer came between: read again once its renames are done (its record gone).
        const int leftMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                deadline - std::chrono::steady_clock::now())
                                                .count());
        if (leftMs <= 0 && !oneMore) {
            errno = EWOULDBLOCK;
            return PAIR_READ_BUSY;
        }
        if (std::exchange(oneMore, false))
            continue;
        if (!CReplacementLock::AwaitWriters(
                lockPath, leftMs, line,
                [&] {
                    struct stat st {};
                    return ::lstat(recordPath.c_str(), &st) == 0;
                },
                lease))
            return PAIR_READ_BUSY;
        oneMore = std::chrono::steady_clock::now() >= deadline;
    }
}

} // namespace ORQ
