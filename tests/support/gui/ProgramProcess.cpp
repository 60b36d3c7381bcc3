/*
 * Starts the editor program as a forked child with its settings folder, display, error output and
 * working folder set, and lets tests watch it: they can poll its INI file for the end of start-up,
 * send it termination signals, reap it without blocking, and sample its processor time to tell
 * when it is idle. m_pid holds the child until it is reaped, then becomes -1, so later waits and
 * the destructor do nothing. Waits for the end or for idleness are multiplied by kEndStretch.
 */
#include "tests/support/gui/ProgramProcess.h"

#include "KVD_Edit/platform/IniFile.h"
#include "tests/support/gui/ProcessHold.h"

#include <wx/filename.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvdtest::gui {

namespace {

// A 5000 ms wait for the end becomes 20000 ms in a sanitized build.
constexpr int kEndStretch = kSanitizedBuild ? 4 : 1;

// The processor time a process has used, in clock ticks: user and system time, the 12th and
// 13th fields of its stat record after its name. -1 when it is gone or has ended.
long long ProcessorTicks(pid_t pid) {
    std::string name;
    std::vector<std::string> fields;
    // At least 13 fields are needed so that fields[11] and fields[12] exist; fields[0] is the
    // process state.
    if (!ReadProcessStat(pid, name, fields) || fields.size() < 13 || fields[0] == "Z" ||
        fields[0] == "X")
        return -1;
    return std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
}

} // namespace

std::string ProgramPath() {
    // readlink writes no terminating NUL, so the zeroed buffer and the size minus one keep the
    // result terminated.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return std::string();
    // The test binary's own folder, then the bin folder beside it.
    return wxFileName(self).GetPath().utf8_string() + "/../bin/KVD_Edit";
}

CProgramProcess::CProgramProcess(const std::string &configHome,
                                 const std::vector<std::string> &args, const SProgramPlace &place) {
    const std::string program = ProgramPath();
    // m_pid stays -1 here, so Started() reports false and every wait returns false.
    if (program.empty() || !wxFileExists(program))
        return;
    // Everything the child needs is made before the fork: it only sets its settings folder and
    // runs the program.
    std::vector<char *> argv;
    // The strings stay valid in the child because it runs on a copy of this memory until execv.
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    m_pid = fork();
    // A failed fork returns -1, which Started() also reports as not started.
    if (m_pid == 0) {
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        if (!place.display.empty())
            setenv("DISPLAY", place.display.c_str(), 1);
        if (!place.errorFile.empty()) {
            const int error = open(place.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (error >= 0) {
                // If the open fails, the child keeps the test's own error output.
                dup2(error, 2);
                close(error);
            }
        }
        if (!place.folder.empty() && chdir(place.folder.c_str()) != 0)
            _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

CProgramProcess::~CProgramProcess() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        // Reaping here leaves no zombie behind.
        waitpid(m_pid, nullptr, 0);
    }
}

bool CProgramProcess::WaitForStartUp(const std::string &ini, int timeoutMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!CIniFile::HasKey(ini, "CODE_LOGGER", "LOG_LEVEL") &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Checked once more after the loop, so a key written at the deadline still counts.
    return CIniFile::HasKey(ini, "CODE_LOGGER", "LOG_LEVEL");
}

bool CProgramProcess::Terminate(int timeoutMs, int &status) {
    status = -1;
    if (m_pid <= 0)
        return false;
    kill(m_pid, SIGTERM);
    const bool ended = WaitForEnd(timeoutMs, status);
    if (!ended) {
        kill(m_pid, SIGKILL);
        // This blocking wait always returns after SIGKILL, so status holds the kill status while
        // the function returns false.
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    return ended;
}

bool CProgramProcess::RequestTermination() {
    return m_pid > 0 && kill(m_pid, SIGTERM) == 0;
}

bool CProgramProcess::WaitForEnd(int timeoutMs, int &status) {
    status = -1;
    if (m_pid <= 0)
        return false;
    pid_t done = 0;
    const auto stop =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) * kEndStretch;
    // WNOHANG gives 0 while the child runs; its pid, or -1 on error, ends the loop and clears
    // m_pid.
    while ((done = waitpid(m_pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done != 0)
        m_pid = -1;
    return done != 0;
}

bool CProgramProcess::WaitUntilIdle(int quietMs, int timeoutMs) const {
    if (m_pid <= 0)
        return false;
    const auto stop =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) * kEndStretch;
    long long ticks = ProcessorTicks(m_pid);
    auto quietSince = std::chrono::steady_clock::now();
    // A -1 from ProcessorTicks means the process has ended, so the loop stops and returns false.
    while (ticks >= 0 && std::chrono::steady_clock::now() < stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long long now = ProcessorTicks(m_pid);
        if (now != ticks) {
            ticks = now;
            quietSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quietSince >=
                   std::chrono::milliseconds(quietMs)) {
            return true;
        }
    }
    return false;
}

} // namespace kvdtest::gui
