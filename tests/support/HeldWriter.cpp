/*
 * Runs a test body in a forked child. The options it hands that body carry an onStep callback, and
 * at each step named in holds the callback writes the step's value down the ready pipe and blocks
 * reading the go pipe. The parent calls WaitHeld to learn where the child stopped, then Go to let
 * it continue or Kill to end it there. Wait reaps a child that ends by itself.
 */
#include "tests/support/HeldWriter.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvdtest {

namespace {

// In the child: tells the test (readyFd) that it stopped after step when holds names it, and
// waits for its go (goFd).
void HoldAt(ORQ::CFileGroupReplacement::EStep step, unsigned holds, int readyFd, int goFd) {
    // Steps are bit positions in holds: step 2 is held when bit 1u << 2 = 4 is set.
    if (!(holds & (1u << step)))
        return;
    const char byte = static_cast<char>(step);
    // If the test cannot be told that the child stopped, the child goes on without holding.
    if (::write(readyFd, &byte, 1) != 1)
        return;
    char go = 0;
    // A test that went away (end of file) lets the child go on.
    while (::read(goFd, &go, 1) < 0 && errno == EINTR) {
    }
}

} // namespace

CHeldWriter::CHeldWriter(const std::function<bool(const Options &options)> &body,
                         std::initializer_list<EStep> holds) {
    int ready[2], go[2];
    if (::pipe(ready) != 0)
        return;
    if (::pipe(go) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    // Flushes stdio first, so output buffered before the fork is not written a second time by the
    // child.
    std::fflush(nullptr);
    // A failed fork leaves m_pid at -1, so WaitHeld returns STEP_NONE and Wait returns -1. The
    // pipes stay open until the destructor closes them.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        unsigned held = 0;
        for (EStep step : holds)
            held |= 1u << step;
        Options options;
        options.onStep = [held, readyFd = ready[1], goFd = go[0]](EStep step) {
            HoldAt(step, held, readyFd, goFd);
        };
        const bool ok = body(options);
        // No exit handlers: they belong to the test process.
        ::_exit(ok ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    // Each side keeps only its own ends. When the test closes m_go, the child's read sees end of
    // file and goes on, and when the child ends, the poll on m_ready wakes and the read of 0 bytes
    // gives STEP_NONE.
    m_ready = ready[0];
    m_go = go[1];
}

CHeldWriter::~CHeldWriter() {
    Kill();
    if (m_ready >= 0)
        ::close(m_ready);
    if (m_go >= 0)
        ::close(m_go);
}

CHeldWriter::EStep CHeldWriter::WaitHeld(int timeoutMs) {
    if (m_pid <= 0)
        return ORQ::CFileGroupReplacement::STEP_NONE;
    pollfd wait{m_ready, POLLIN, 0};
    int polled = 0;
    while ((polled = ::poll(&wait, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    char byte = 0;
    if (polled != 1 || ::read(m_ready, &byte, 1) != 1)
        return ORQ::CFileGroupReplacement::STEP_NONE;
    return static_cast<EStep>(byte);
}

void CHeldWriter::Go() {
    const char byte = 1;
    if (m_go >= 0 && ::write(m_go, &byte, 1) != 1)
        std::perror("held writer: go");
}

void CHeldWriter::Kill() {
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

int CHeldWriter::Wait(int timeoutMs) {
    if (m_pid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (true) {
        // Polls with WNOHANG every 2 ms until the deadline and kills the child on timeout. An end
        // by a signal also gives -1.
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid)
            break;
        // Any waitpid error other than EINTR means there is no child to wait for, so the pid is
        // dropped.
        if (ended < 0 && errno != EINTR) {
            m_pid = -1;
            return -1;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            Kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace kvdtest
