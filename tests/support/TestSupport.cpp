/*
 * Test helpers: a temporary folder removed with its contents on destruction, whole-file reads and
 * writes, setting a file's modification time (kept across a rewrite, or relative to now), editing
 * a keyed line of a .hd header, a scoped lower file-size limit, a message sink that records
 * messages and answers from a queue, and writing a generated radar line as one replacement group.
 * The scoped classes save the previous state in their constructor and put it back in their
 * destructor, so nested objects must end in reverse order of creation.
 */
#include "tests/support/TestSupport.h"

#include "Tamsel/Tamsel.h"
#include "orq_utils/storage/FileReplacement.h"
#include "tests/support/RadarLineGenerator.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace kvdtest {

TempDir::TempDir() {
    // mkdtemp replaces the trailing XXXXXX in place, so the template has to be a writable buffer,
    // which templ.data() gives.
    std::string templ = (std::filesystem::temp_directory_path() / "kvdtest-XXXXXX").string();
    if (!mkdtemp(templ.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_path = templ;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened gives an empty string.
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool WriteInTheSameTick(const std::string &path, const std::string &bytes) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    WriteFile(path, bytes);
    // The access time is left as it is (UTIME_OMIT); the modification time read before the write
    // is put back.
    const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool SetModifiedFromNow(const std::string &path, long seconds) {
    // Whole seconds only: seconds = -60 sets the time a minute before now, with nanoseconds 0.
    const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + seconds, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool FileExists(const std::string &path) {
    return std::filesystem::exists(path);
}

bool SetHeaderValue(const std::string &hdPath, const std::string &key, const std::string &value) {
    std::string text = ReadFile(hdPath);
    const size_t at = text.find(key);
    // Only the first occurrence of the key is checked, and it must start the text or a line, so a
    // key first seen mid-line fails even if a later line starts with it.
    if (at == std::string::npos || (at > 0 && text[at - 1] != '\n'))
        return false;
    const size_t end = text.find_first_of("\r\n", at);
    // Replaces from the key up to, not including, the \r or \n, so a CRLF ending stays:
    // "Traces=5\r\n" with value "9" becomes "Traces   = 9\r\n".
    text.replace(at, (end == std::string::npos ? text.size() : end) - at, key + "   = " + value);
    WriteFile(hdPath, text);
    return true;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = m_old;
    // Only the soft limit is lowered; the hard limit stays as it was, so the destructor can raise
    // it back.
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_handler);
}

CaptureSink::CaptureSink() : m_previous(ORQ::SetMessageSink(this)) {}

CaptureSink::~CaptureSink() {
    ORQ::SetMessageSink(m_previous);
}

int CaptureSink::Show(const std::string &text, const std::string &caption, unsigned style) {
    m_messages.push_back({text, caption, style});
    // Scripted answers are used first in, first out; once they run out, the default for the style
    // answers.
    if (!m_answers.empty()) {
        int reply = m_answers.front();
        m_answers.pop_front();
        return reply;
    }
    return ORQ::DefaultAnswer(style);
}

std::string CaptureSink::AllTexts() const {
    std::string all;
    for (const auto &m : m_messages) {
        if (!all.empty())
            all += "\n---\n";
        all += m.text;
    }
    return all;
}

SLineGroupWrite WriteLineGroup(const std::string &base, int traces,
                               const ORQ::CFileGroupReplacement::SOptions &options) {
    kvdgen::SRadarLine radar;
    radar.traces = traces;
    // The traces are spread over 10 m: 11 traces give a step of 1.0.
    radar.step = 10.0 / (traces - 1);
    radar.samples = 16;
    radar.synthetic = false;
    const std::string hd = kvdgen::RadarHeaderText(radar), dt1 = kvdgen::RadarTraceBytes(radar);
    ORQ::CFileGroupReplacement group(ORQ::kLineFileExtensions, options);
    ORQ::CFileReplacement &h = group.Add(base + ".hd");
    ORQ::CFileReplacement &d = group.Add(base + ".dt1");
    SLineGroupWrite result;
    // && stops at the first failing step, so a failed header write leaves the .dt1 unopened;
    // Commit runs either way, so committed tells what the group did with a part-written set.
    result.written = h.Open() && h.Write(hd.data(), hd.size()) && h.Finish() && d.Open() &&
                     d.Write(dt1.data(), dt1.size()) && d.Finish();
    result.committed = group.Commit();
    return result;
}

} // namespace kvdtest
