/*
 * Starts helper programs for the tests and keeps track of them: a program is looked up on PATH,
 * forked into a process group of its own, optionally given a fresh network namespace or put in
 * another one, and its output is appended to a log. Any step that fails between fork and exec is
 * reported back over a close-on-exec pipe. Running, Wait and Stop reap the child and record a
 * reason that ends with the log's last line. AcceptsWithin polls a port inside the child's
 * namespace, and RunProgram chains start, wait and stop into a single call.
 */
#include "tests/support/ChildProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

// EnvironmentOf copies the test's own entries from here.
extern char **environ;

namespace kvdtest {

namespace {

using Clock = std::chrono::steady_clock;

// The steps of starting a program, named in the report of the one that failed.
enum EStartStep { STEP_NETWORK, STEP_LOOPBACK, STEP_JOIN, STEP_EXEC };

// Steps not listed here, STEP_EXEC among them, read "it cannot be run".
const char *StepText(int step) {
    switch (step) {
    case STEP_NETWORK:
        return "a network namespace of its own cannot be made";
    case STEP_LOOPBACK:
        return "the loopback of its network namespace cannot be brought up";
    case STEP_JOIN:
        return "its server's network namespace cannot be joined";
    default:
        return "it cannot be run";
    }
}

// Seconds become whole microseconds: 2.5 gives 2,500,000 µs from now.
Clock::time_point After(double seconds) {
    return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

// The interval between polls in Wait and AcceptsWithin.
void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Both checks are needed: a folder can carry the execute bit, and only a regular file passes.
bool IsExecutable(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// An entry without '=' yields its whole text, because find returns npos.
std::string NameOf(const std::string &entry) {
    return entry.substr(0, entry.find('='));
}

// The environment of a program: the entries given, then the test's own that they do not name.
// PATH also reaches the system folders, where the servers and the drivers' helpers live.
std::vector<std::string> EnvironmentOf(const std::vector<std::string> &given) {
    // Given entries come first, and each name they use hides the test's entry of that name.
    std::vector<std::string> entries = given;
    std::set<std::string> named;
    for (const std::string &entry : given)
        named.insert(NameOf(entry));
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (named.count(NameOf(text)))
            continue;
        // For example, "PATH=/usr/bin" becomes "PATH=/usr/bin:/usr/sbin:/sbin".
        entries.push_back(NameOf(text) == "PATH" ? text + ":/usr/sbin:/sbin" : text);
        // Only the first entry for a name is kept, so a later duplicate in environ is skipped.
        named.insert(NameOf(text));
    }
    // A default is added when neither the given entries nor the test has a PATH.
    if (!named.count("PATH"))
        entries.push_back("PATH=/usr/bin:/bin:/usr/sbin:/sbin");
    return entries;
}

// The pointers point into texts, so texts must outlive them and stay unchanged; the trailing null
// is the terminator that execve expects.
std::vector<char *> PointersTo(std::vector<std::string> &texts) {
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Brings up the loopback of a fresh network namespace; only calls that are safe between fork
// and exec.
bool LoopbackUp() {
    const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return false;
    ifreq request{};
    // Three bytes, so the name's terminating null is copied as well.
    std::memcpy(request.ifr_name, "lo", 3);
    // The current flags are read first, so setting IFF_UP keeps the others; one failed ioctl makes
    // the result false, and the socket is closed either way.
    bool up = ::ioctl(sock, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(sock, SIOCSIFFLAGS, &request) == 0;
    ::close(sock);
    return up;
}

// The child's side of Start: from fork to exec only calls that are safe there. A step that fails
// is reported through the pipe (its end closes with the exec when all went well).
[[noreturn]] void RunChild(const std::string &program, char *const *argv, char *const *envp, int in,
                           int out, int report, pid_t parent, const ChildProcess::SSetup &setup) {
    // The parent treats exactly these two ints, the step and errno, as a failure report.
    const auto fail = [report](int step) {
        const int what[2] = {step, errno};
        (void)!::write(report, what, sizeof what);
        ::_exit(127);
    };
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent's pid was taken before the fork: if it died before prctl took effect, the death
    // signal would never arrive, so the child quits here instead.
    if (::getppid() != parent)
        ::_exit(127);
    // ownNetwork takes precedence; a negative network keeps the test's namespace.
    if (setup.ownNetwork) {
        if (::unshare(CLONE_NEWNET) != 0)
            fail(STEP_NETWORK);
        if (!LoopbackUp())
            fail(STEP_LOOPBACK);
    } else if (setup.network >= 0 && ::setns(setup.network, CLONE_NEWNET) != 0) {
        fail(STEP_JOIN);
    }
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // No descriptor of the test's may stay open in a driver: a file open on another mount would
    // keep that mount busy for as long as the driver runs.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // The mask and dispositions inherited from the test are reset, so the program starts with the
    // defaults.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int sig : {SIGPIPE, SIGTERM, SIGINT, SIGHUP})
        ::signal(sig, SIG_DFL);
    ::execve(program.c_str(), argv, envp);
    // Reached only when execve fails, and it carries execve's errno.
    fail(STEP_EXEC);
    ::_exit(127);
}

} // namespace

// A name containing a slash is checked as given; otherwise PATH and then the system folders are
// searched in order.
std::string FindProgram(const std::string &name) {
    if (name.find('/') != std::string::npos)
        return IsExecutable(name) ? name : std::string();
    const char *path = std::getenv("PATH");
    const std::string folders = std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin";
    size_t start = 0;
    // With PATH "/a::/b", the folders tried are "/a", then "/b", "/usr/sbin", "/sbin"; the empty
    // entry is skipped by end > start.
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (end > start && IsExecutable(candidate))
            return candidate;
        // After the last folder, end equals the size, so start passes it and the loop ends.
        start = end + 1;
    }
    return std::string();
}

// A log that is missing or empty gives an empty string.
std::string LastLineOf(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    // Only the end of a log is read: a driver's debug output can be long.
    const off_t size = std::max<off_t>(::lseek(fd, 0, SEEK_END), 0);
    // A 10,000-byte log is read from offset 5,904; a tail without a newline is returned whole,
    // even if it begins mid-line.
    const off_t from = size > 4096 ? size - 4096 : 0;
    std::string text(static_cast<size_t>(size - from), '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), from);
    ::close(fd);
    // A short or failed read shrinks the text to what was actually read.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    const size_t end = text.find_last_of('\n');
    return end == std::string::npos ? text : text.substr(end + 1);
}

bool ChildProcess::Start(const std::vector<std::string> &argv, const std::string &log,
                         const SSetup &setup) {
    // Any child started earlier is stopped first, and status -1 marks that no status has been
    // recorded yet.
    Stop();
    m_name = argv.empty() ? std::string() : argv[0];
    m_log = log;
    m_status = -1;
    const std::string program = argv.empty() ? std::string() : FindProgram(argv[0]);
    if (program.empty()) {
        m_reason = m_name + " is not installed (scripts/setup installs it)";
        return false;
    }
    // Everything the child needs is made before the fork.
    // sshd, for one, must know the full path it was started by.
    std::vector<std::string> arguments = argv;
    arguments[0] = program;
    std::vector<std::string> environment = EnvironmentOf(setup.environment);
    const std::vector<char *> args = PointersTo(arguments);
    const std::vector<char *> envp = PointersTo(environment);
    // in and out are close-on-exec in the parent; dup2 in the child clears that flag on
    // descriptors 0 to 2.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int report[2] = {-1, -1};
    if (out < 0 || in < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        m_reason = m_name + " cannot be started: " + std::strerror(errno);
        // report starts at -1, so only descriptors that were actually made get closed.
        for (const int fd : {out, in, report[0], report[1]})
            if (fd >= 0)
                ::close(fd);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        RunChild(program, args.data(), envp.data(), in, out, report[1], parent, setup);
    // errno is saved before the closes below can change it.
    const int forkError = errno;
    ::close(report[1]);
    ::close(in);
    ::close(out);
    if (pid < 0) {
        ::close(report[0]);
        m_reason = m_name + " cannot be started: " + std::strerror(forkError);
        return false;
    }
    ::setpgid(pid, pid);
    // The group is set on both sides of the fork, so it exists before any kill(-group), whichever
    // side runs first.
    m_pid = pid;
    int what[2] = {0, 0};
    ssize_t got;
    // read returns 0 when exec closes the pipe's write end, and 8 bytes when the child reports a
    // failure.
    do
        got = ::read(report[0], what, sizeof what);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // A reporting child has already exited with 127; it is reaped here so it leaves no zombie.
    if (got == sizeof what) {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_status = status;
        m_reason = m_name + ": " + StepText(what[0]) + ": " + std::strerror(what[1]);
        return false;
    }
    m_reason.clear();
    return true;
}

// Gives reasons such as "name exited with 1: last log line" or "name was ended by signal 9".
void ChildProcess::Ended(int status) {
    m_pid = -1;
    m_status = status;
    std::string how;
    if (WIFEXITED(status))
        how = " exited with " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        how = " was ended by signal " + std::to_string(WTERMSIG(status));
    const std::string said = LastLineOf(m_log);
    m_reason = m_name + how + (said.empty() ? std::string() : ": " + said);
}

bool ChildProcess::Running() {
    if (m_pid < 0)
        return false;
    int status = 0;
    const pid_t got = ::waitpid(m_pid, &status, WNOHANG);
    // ECHILD means there is no child left to wait for, so it counts as ended.
    if (got == m_pid || (got < 0 && errno == ECHILD)) {
        Ended(status);
        return false;
    }
    return true;
}

// Returns true as soon as there is no running child, and false if the deadline passes while it
// still runs.
bool ChildProcess::Wait(double seconds) {
    const Clock::time_point deadline = After(seconds);
    while (Running()) {
        if (Clock::now() >= deadline)
            return false;
        Pause();
    }
    return true;
}

void ChildProcess::Stop(double seconds) {
    if (m_pid < 0)
        return;
    // Kept because Ended clears m_pid.
    const pid_t group = m_pid;
    ::kill(-group, SIGTERM);
    if (!Wait(seconds)) {
        ::kill(-group, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        Ended(status);
    }
    // What the program started in its group and left behind.
    ::kill(-group, SIGKILL);
}

// True only after the child has been reaped with exit status 0; death by a signal counts as
// failure.
bool ChildProcess::Succeeded() const {
    return m_pid < 0 && m_status >= 0 && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
}

// The caller owns the returned descriptor; it is -1 when no child is running.
int ChildProcess::OpenNetwork() const {
    if (m_pid < 0)
        return -1;
    const std::string path = "/proc/" + std::to_string(m_pid) + "/ns/net";
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool ChildProcess::AcceptsWithin(int port, double seconds) {
    const int network = OpenNetwork();
    const int own = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    bool accepted = false;
    const Clock::time_point deadline = After(seconds);
    // The loop ends on the first accepted connection, when the child ends, or at the deadline.
    while (network >= 0 && own >= 0 && !accepted && Running() && Clock::now() < deadline) {
        // A socket belongs to the namespace it was made in: this thread visits the program's
        // only to make one.
        if (::setns(network, CLONE_NEWNET) != 0)
            break;
        const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The thread must not stay in the program's namespace, so a failure to return aborts.
        if (::setns(own, CLONE_NEWNET) != 0)
            std::abort();
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The socket belongs to the program's namespace, so the loopback reached here is the
        // program's own.
        accepted = sock >= 0 && ::connect(sock, reinterpret_cast<const sockaddr *>(&address),
                                          sizeof address) == 0;
        if (sock >= 0)
            ::close(sock);
        if (!accepted)
            Pause();
    }
    for (const int fd : {network, own})
        if (fd >= 0)
            ::close(fd);
    return accepted;
}

// A ChildProcess going out of scope leaves its process group ended.
ChildProcess::~ChildProcess() {
    Stop();
}

// Returns an empty string on success; 2.7 seconds is reported as "did not finish within 2 s".
std::string RunProgram(const std::vector<std::string> &argv, const std::string &log,
                       double seconds) {
    ChildProcess program;
    if (!program.Start(argv, log))
        return program.Reason();
    if (!program.Wait(seconds)) {
        program.Stop();
        return argv[0] + " did not finish within " + std::to_string(static_cast<int>(seconds)) +
               " s";
    }
    return program.Succeeded() ? std::string() : program.Reason();
}

} // namespace kvdtest
