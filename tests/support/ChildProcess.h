#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kvdtest {

// A program a test starts and ends itself: a file system's driver, a server, or a tool it waits
// for. Its output goes to a log file (appended), it runs in a process group of its own, with no
// descriptor of the test's but its output, and is sent SIGTERM when the thread that started it
// ends: a test killed midway leaves no driver or server running (the drivers unmount as they
// end on SIGTERM).
class ChildProcess {
public:
    struct SSetup {
        // NAME=value, in front of the test's own environment (an earlier entry wins).
        std::vector<std::string> environment;
        // A network namespace of its own, its loopback up: a server there takes its standard
        // port without meeting the machine's own servers or another test's.
        bool ownNetwork = false;
        // Else, when not -1: the network namespace to join (an open /proc/<pid>/ns/net), for a
        // client of a server that has its own.
        int network = -1;
    };

    ChildProcess() = default;
    // Stop().
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts argv[0] (looked up in PATH, then /usr/sbin and /sbin) with the rest as its arguments;
    // false with Reason() when the program is missing or could not be started.
    bool Start(const std::vector<std::string> &argv, const std::string &log, const SSetup &setup);
    bool Start(const std::vector<std::string> &argv, const std::string &log) {
        return Start(argv, log, SSetup());
    }
    // Whether it was started and has not ended yet.
    bool Running();
    // Waits up to seconds for it to end by itself; true when it has ended (or never ran).
    bool Wait(double seconds);
    // Ends it: SIGTERM to its process group, then SIGKILL after seconds; waits for it.
    void Stop(double seconds = 3);
    // Whether it ended with exit status 0.
    bool Succeeded() const;
    pid_t Pid() const { return m_pid; }
    // Why Start failed, or how the program ended with the last line it wrote.
    const std::string &Reason() const { return m_reason; }

    // Whether something in the program's network namespace accepts a TCP connection on
    // 127.0.0.1:port, tried until seconds have passed.
    bool AcceptsWithin(int port, double seconds);
    // A descriptor of the program's network namespace (close it), -1 when it is not there.
    int OpenNetwork() const;

private:
    void Ended(int status);

    std::string m_name;
    std::string m_log;
    std::string m_reason;
    pid_t m_pid = -1;
    int m_status = -1;
};

// The full path of a program, looked up in PATH, then /usr/sbin and /sbin (system programs such
// as mkfs and the servers live outside a plain user's path); empty when it is not installed.
std::string FindProgram(const std::string &name);

// Runs argv to its end (at most seconds), its output appended to log; empty when it exited with
// 0, else one line saying what went wrong, with the last line it wrote.
std::string RunProgram(const std::vector<std::string> &argv, const std::string &log,
                       double seconds = 30);

// The last line of text in the file that is not empty, without its end; "" when there is none.
std::string LastLineOf(const std::string &path);

} // namespace kvdtest
