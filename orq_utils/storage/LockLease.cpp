#include "orq_utils/storage/LockLease.h"

#include "orq_utils/MessageSink.h"
#include "orq_utils/storage/DotLock.h"
#include "orq_utils/storage/StorageTraits.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <unistd.h>

namespace ORQ {

namespace {

// "<host> <pid>" of a holder, the key under which its lock files are judged together.
std::string MakerKey(const std::string &host, long pid) {
    return host + " " + std::to_string(pid);
}

// Whether process pid of this computer may still run.
bool RunsHere(long pid) {
    return pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::string LocalTime(long long seconds) {
    const time_t at = static_cast<time_t>(seconds);
    struct tm local {};
    char text[64] = {};
    if (seconds <= 0 || !::localtime_r(&at, &local) ||
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return std::string();
    return text;
}

} // namespace

CLockLease::CLockLease(STerms terms, ClockFn clock)
    : m_terms(terms), m_clock(std::move(clock)), m_pid(::getpid()) {}

CLockLease::~CLockLease() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread && m_pid == ::getpid() && m_thread->joinable())
        m_thread->join();
    else if (m_thread)
        m_thread.release(); // of the process this one was forked from
}

CLockLease &CLockLease::Process() {
    static CLockLease lease;
    return lease;
}

void CLockLease::ForkedIfSo() {
    // A child forked while the parent renewed has no such thread, and holds none of its locks.
    if (m_pid == ::getpid())
        return;
    m_pid = ::getpid();
    m_thread.release();
    m_held.clear();
}

void CLockLease::Hold(const std::string &path, const std::string &token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    ForkedIfSo();
    m_held[path] = SHeld{token};
    if (!m_thread) {
        const unsigned long generation = ++m_generation;
        m_thread = std::make_unique<std::thread>([this, generation] { Renewals(generation); });
    }
}

void CLockLease::LetGo(const std::string &path) {
    // Not while it is being renewed: the caller removes it next, which a Windows share refuses
    // for a file held open.
    std::lock_guard<std::mutex> renewing(m_renewing);
    std::unique_ptr<std::thread> ended;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ForkedIfSo();
        m_held.erase(path);
        if (!m_held.empty() || !m_thread)
            return;
        // A thread of a generation past ends; a holding made meanwhile starts one of its own.
        ++m_generation;
        ended = std::move(m_thread);
    }
    m_wake.notify_all();
    // The thread only tries m_renewing, which this one holds: it ends at once.
    ended->join();
}

void CLockLease::Renewals(unsigned long generation) {
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto over = [&] { return m_stop || m_generation != generation; };
    for (;;) {
        m_wake.wait_for(lock, m_terms.renewEvery, over);
        if (over())
            return;
        std::vector<std::pair<std::string, std::string>> held;
        for (const auto &h : m_held)
            held.emplace_back(h.first, h.second.token);
        lock.unlock();
        for (const auto &[path, token] : held) {
            // Tried, not waited for: a holding let go holds it while it ends this thread.
            std::unique_lock<std::mutex> renewing(m_renewing, std::defer_lock);
            for (int tries = 0; tries < 50 && !renewing.try_lock(); ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!renewing.owns_lock())
                break; // the next round renews the rest
            {
                std::lock_guard<std::mutex> still(m_mutex);
                if (over())
                    return;
                const auto found = m_held.find(path);
                if (found == m_held.end() || found->second.token != token)
                    continue;
            }
            RenewDotLock(path, token);
        }
        lock.lock();
    }
}

CLockLease::SJudgement CLockLease::Judge(const std::string &path, const std::string &text,
                                         const SDotLockHolder &holder, bool known) {
    SJudgement judged;
    const Clock::time_point now = m_clock();
    judged.ends = now + m_terms.period;
    judged.left = m_terms.period;
    if (known && holder.host == ThisHostName()) {
        // Of this computer: its process tells, at once.
        judged.ended = holder.pid > 0 && !RunsHere(holder.pid);
        return judged;
    }
    const std::string maker = known ? MakerKey(holder.host, holder.pid) : std::string();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto seen = m_seen.find(path);
    if (seen == m_seen.end() && !maker.empty() && m_ended.count(maker) > 0) {
        // Of a holder judged ended at another of its lock files: ended too.
        m_seen[path] = SSeen{text, now, maker};
        judged.ended = true;
        return judged;
    }
    if (seen == m_seen.end() || seen->second.text != text) {
        // First seen, or renewed since: its holder works (or a new one holds it).
        m_seen[path] = SSeen{text, now, maker};
        if (seen != m_seen.end() && !maker.empty())
            m_ended.erase(maker);
        return judged;
    }
    judged.silentFor = now - seen->second.since;
    judged.ends = seen->second.since + m_terms.period;
    // A live holder leaves it unchanged for one renewal and the time its share takes to write.
    judged.silent = judged.silentFor >= 2 * m_terms.renewEvery;
    judged.left = std::max(judged.ends - now, Clock::duration::zero());
    judged.ended = now >= judged.ends || (!maker.empty() && m_ended.count(maker) > 0);
    if (judged.ended && !maker.empty())
        m_ended.insert(maker);
    return judged;
}

void CLockLease::Forget(const std::string &path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen.erase(path);
}

bool CLockLease::MakerMayLive(const std::string &token) const {
    std::string host;
    long pid = 0;
    if (!MakerOfToken(token, host, pid))
        return false; // names no maker: no program of ours made it
    if (host == ThisHostName())
        return RunsHere(pid);
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended.count(MakerKey(host, pid)) == 0;
}

bool CLockLease::NoteTakeover(const SDotLockHolder &holder, const std::string &line) {
    if (holder.token.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string maker = MakerKey(holder.host, holder.pid);
    auto &lines = m_takenLines[maker];
    if (std::find(lines.begin(), lines.end(), line) == lines.end())
        lines.push_back(line);
    m_takenText[maker] = FormatDotLock(holder);
    const bool say = !m_sayPending;
    m_sayPending = true;
    return say;
}

void CLockLease::SayTakeovers() {
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &[maker, lines] : m_takenLines) {
            SDotLockHolder holder;
            ParseDotLock(m_takenText[maker], holder);
            texts.push_back(TakeoverText(holder, lines));
        }
        m_takenLines.clear();
        m_takenText.clear();
        m_sayPending = false;
    }
    for (const std::string &text : texts)
        ShowMessage(text, MB_OK | MB_ICONINFORMATION);
}

std::string CLockLease::TakeoverText(const SDotLockHolder &holder,
                                     const std::vector<std::string> &lines) {
    std::string named;
    const size_t shown = std::min<size_t>(lines.size(), 10);
    for (size_t i = 0; i < shown; ++i)
        named += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ") + lines[i];
    if (shown < lines.size())
        named += " and " + std::to_string(lines.size() - shown) + " more";
    const std::string when = LocalTime(holder.renewedAt ? holder.renewedAt : holder.since);
    return "The program on computer " + holder.host + " (process " + std::to_string(holder.pid) +
           ") stopped writing" + (when.empty() ? "" : " at " + when + " by that computer's clock") +
           " before it had finished with the line" + (lines.size() == 1 ? " " : "s ") + named +
           ". This program has taken over its locks, and its unfinished writes are completed or "
           "undone: nothing was lost.";
}

} // namespace ORQ
