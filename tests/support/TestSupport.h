#pragma once

#include "orq_utils/MessageSink.h"
#include "orq_utils/storage/FileGroupReplacement.h"

#include <sys/resource.h>

#include <deque>
#include <string>
#include <vector>

namespace kvdtest {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &Path() const { return m_path; }
    // Path of a file or folder inside this folder.
    std::string File(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Whole-file helpers for fixtures and byte-exact checks.
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
// Writes bytes over the file in place and gives it back the modification time it had, as a write
// within the same tick of the file system's clock leaves it; false when that could not be done.
bool WriteInTheSameTick(const std::string &path, const std::string &bytes);
// Gives the file the modification time seconds from now (negative: in the past); false when
// that could not be done.
bool SetModifiedFromNow(const std::string &path, long seconds);
bool FileExists(const std::string &path);
// Gives the keyed line of a .hd header the value text, as a person editing it by hand writes it
// (key, spaces, "= ", the text; the line's end kept); false when the header has no such key.
bool SetHeaderValue(const std::string &hdPath, const std::string &key, const std::string &value);

// Lowers the process's file size limit while it lives: a write beyond it fails (a full disk, as
// far as the writer can tell) instead of raising its signal.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_handler)(int);
};

// Records every message shown while it is installed and answers from a script (then with the
// default button). Restores the previous sink when it goes.
class CaptureSink : public ORQ::IMessageSink {
public:
    struct Message {
        std::string text;
        std::string caption;
        unsigned style;
    };
    CaptureSink();
    ~CaptureSink() override;
    int Show(const std::string &text, const std::string &caption, unsigned style) override;

    void Answer(int reply) { m_answers.push_back(reply); }
    const std::vector<Message> &Messages() const { return m_messages; }
    // All texts joined with "\n---\n", handy in assertion output.
    std::string AllTexts() const;
    void Clear() { m_messages.clear(); }
    // Clears the messages and the answers not yet given: a script left by an earlier test (a
    // question it expected that did not come) would answer the next test's question.
    void Reset() {
        m_messages.clear();
        m_answers.clear();
    }

private:
    ORQ::IMessageSink *m_previous;
    std::vector<Message> m_messages;
    std::deque<int> m_answers;
};

// Replaces the radar line base (base + ".hd", ".dt1") as the program's writers do, as one group,
// with a generated line of traces traces (16 samples, 10 m long); the group's options may stop
// it part-way. What became of the write: its two temporaries written, and the group committed.
struct SLineGroupWrite {
    bool written = false;
    bool committed = false;
};
SLineGroupWrite WriteLineGroup(const std::string &base, int traces,
                               const ORQ::CFileGroupReplacement::SOptions &options = {});

} // namespace kvdtest
