#pragma once

// The lease of the lock files that stand for a line's lock where flock does not reach other
// computers (DotLock). A lock file says who made it, but neither its age nor the times written
// in it say whether its maker still works: another computer's clock is its own, and a long
// command on a slow share holds its lines for as long as it runs. So:
//  - a holder renews every lock file it holds every few seconds (a counter in its text, written
//    in place), from a thread of its own, so that a slow call of the writing thread does not
//    stop it;
//  - another computer takes a lock file for one whose holder ended only once it has seen it
//    unchanged for the lease period, by its own monotonic clock; a holder judged ended so stands
//    for all its lock files, so that the lines of one killed writer are freed one period after
//    the first is seen;
//  - a lock file of this computer is judged at once by whether its process runs.
// Whoever takes a lock file over says so once for all the lines of one ended holder, after its
// command let its lines go.
//
// The period and the clock are the object's: the program uses one object (Process()), a test
// its own with a short period or a clock of its own. Thread-safe.

#include "orq_utils/OrqExport.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ORQ {

struct SDotLockHolder;

// The terms of a lease (CLockLease).
struct SLeaseTerms {
    // How long another computer's lock file must stay unchanged before its holder is taken for
    // ended: many renewals long, so that a share slow for a while loses none.
    std::chrono::milliseconds period{30000};
    // How often a holder renews each lock file it holds.
    std::chrono::milliseconds renewEvery{3000};
};

class ORQ_UTILS_API CLockLease {
public:
    using Clock = std::chrono::steady_clock;
    using ClockFn = std::function<Clock::time_point()>;

    using STerms = SLeaseTerms;

    // What a judge found of a lock file another holds.
    struct SJudgement {
        bool ended = false;
        // How long it has been seen unchanged, and when it ends unless it changes (this clock).
        Clock::duration silentFor{};
        Clock::time_point ends;
        Clock::duration left{}; // from the judgement to ends
        // Whether it stayed unchanged for longer than a live holder leaves it.
        bool silent = false;
    };

    explicit CLockLease(STerms terms = STerms(), ClockFn clock = &Clock::now);
    ~CLockLease();
    CLockLease(const CLockLease &) = delete;
    CLockLease &operator=(const CLockLease &) = delete;

    // The program's leases, with the terms above.
    static CLockLease &Process();

    const STerms &Terms() const { return m_terms; }
    Clock::time_point Now() const { return m_clock(); }

    // Renews the lock file (or lock folder) at path, which holds token's text, until LetGo.
    void Hold(const std::string &path, const std::string &token);
    // Stops renewing it; a renewal under way is finished first, so the caller may remove it.
    void LetGo(const std::string &path);

    // Judges the lock file at path, read as text (holder: parsed from it when known) by a
    // taker: one of this computer by its process, another by how long text stayed unchanged.
    SJudgement Judge(const std::string &path, const std::string &text, const SDotLockHolder &holder,
                     bool known);
    // Forgets what was seen of the lock file at path (it went, or the caller holds it now).
    void Forget(const std::string &path);
    // Whether the maker a token names ("<host>-<pid>-...") may still be at work: one of this
    // computer while its process runs, another until one of its lock files was judged ended.
    bool MakerMayLive(const std::string &token) const;

    // Notes that the lock file of line was taken over from holder; true when the caller is to
    // have the takeovers said (SayTakeovers) once its command lets its lines go.
    bool NoteTakeover(const SDotLockHolder &holder, const std::string &line);
    // Says, one message a holder, which lines were taken over from it since last said.
    void SayTakeovers();
    // The message for the lines taken over from holder.
    static std::string TakeoverText(const SDotLockHolder &holder,
                                    const std::vector<std::string> &lines);

private:
    struct SSeen {
        std::string text;
        Clock::time_point since;
        std::string maker; // "<host> <pid>" when known
    };
    struct SHeld {
        std::string token;
    };

    void Renewals(unsigned long generation);
    void RenewOne(const std::string &path, const std::string &token);
    void ForkedIfSo();

    const STerms m_terms;
    const ClockFn m_clock;

    mutable std::mutex m_mutex;
    std::map<std::string, SSeen> m_seen; // path -> what a taker saw there
    std::set<std::string> m_ended;       // makers judged ended ("<host> <pid>")
    std::map<std::string, SHeld> m_held; // path -> the holding renewed
    std::map<std::string, std::vector<std::string>> m_takenLines; // maker -> lines, unsaid
    std::map<std::string, std::string> m_takenText;               // maker -> its lock's text
    bool m_sayPending = false;

    std::mutex m_renewing; // held while one lock file is renewed
    std::condition_variable m_wake;
    bool m_stop = false;            // the object goes
    unsigned long m_generation = 0; // of the renewing thread that is to run
    std::unique_ptr<std::thread> m_thread;
    long m_pid = 0;
};

} // namespace ORQ
