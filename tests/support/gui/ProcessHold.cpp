/*
 * Finds a direct child of this process by its kernel name and its DISPLAY environment entry,
 * reading /proc, and then stops it with SIGSTOP and resumes it with SIGCONT. Find caches the pid,
 * and later calls only search again while nothing has been found. Hold needs a found pid, and
 * m_held records whether the process is stopped now. Release and the destructor resume the process
 * only when it was held, so an object that goes away never leaves its process stopped.
 */
#include "tests/support/gui/ProcessHold.h"

#include "tests/support/TestSupport.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <sstream>
#include <unistd.h>

namespace kvdtest::gui {

namespace {

// Whether the environment of a process sets DISPLAY to display.
bool OnDisplay(pid_t pid, const std::string &display) {
    // environ holds NUL-separated entries, and each whole entry is compared: with display ":1",
    // the entry "DISPLAY=:10" does not match. An unreadable or empty file gives false.
    const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/environ");
    const std::string wanted = "DISPLAY=" + display;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, wanted) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool ReadProcessStat(pid_t pid, std::string &name, std::vector<std::string> &fields) {
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The last ')' ends the name, since the name itself may contain ')': "42 (a) b) S 7 ..." gives
    // the name "a) b" and the fields "S", "7", and so on.
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    name = text.substr(open + 1, close - open - 1);
    fields.clear();
    std::istringstream rest(text.substr(close + 1));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return !fields.empty();
}

CProcessHold::CProcessHold(const std::string &name, const std::string &display)
    : m_name(name.substr(0, 15)), m_display(display) {
    Find();
}

CProcessHold::~CProcessHold() {
    Release();
}

bool CProcessHold::Find() {
    if (m_pid > 0)
        return true;
    DIR *proc = opendir("/proc");
    if (!proc)
        return false;
    while (dirent *entry = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only all-digit entries of /proc are processes.
        if (pid <= 0 || *end != '\0')
            continue;
        std::string name;
        std::vector<std::string> fields;
        // After the state, the parent's id.
        if (ReadProcessStat(static_cast<pid_t>(pid), name, fields) && fields.size() > 1 &&
            std::atol(fields[1].c_str()) == getpid() && name == m_name &&
            OnDisplay(static_cast<pid_t>(pid), m_display)) {
            m_pid = static_cast<pid_t>(pid);
            break;
        }
    }
    closedir(proc);
    return m_pid > 0;
}

bool CProcessHold::Hold() {
    // m_held becomes true only when the signal was actually sent.
    if (m_pid <= 0 || kill(m_pid, SIGSTOP) != 0)
        return false;
    m_held = true;
    return true;
}

void CProcessHold::Release() {
    // Without a hold, nothing is sent, so an unheld process never receives SIGCONT.
    if (!m_held)
        return;
    kill(m_pid, SIGCONT);
    m_held = false;
}

} // namespace kvdtest::gui
