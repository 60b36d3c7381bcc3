#include "KVD_Edit/app/lines/LineDeleter.h"

#include "KVD3/KVDXmlFile.h"
#include "KVD_Edit/app/lines/ImportText.h"
#include "orq_utils/MessageSink.h"
#include "orq_utils/Str.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>
#include <unordered_set>

using ORQ::CStr;

namespace {

// A name as the deletion groups names: without regard to case. Of a group, a row's name takes
// the element of exactly its name, else the only one the group holds (a name stored in another
// case): lines whose names differ in case alone are different lines.
std::string Folded(const std::string &name) {
    CStr folded(name);
    folded.ToUpper();
    return folded;
}

// A "Line" element: its node, its place among the "Line" children of its parent, its name.
struct SLineNode {
    void *node = nullptr;
    int place = 0;
    CStr name;
};

// The "Line" children of one parent (a "LineSet" or "Data") that have a "name", by folded name,
// each name's lines in document order; how many "Line" children the parent has in all (now and
// before the deletion) and the parent's place among the "LineSet" elements (-1 for "Data").
struct SLineChildren {
    std::unordered_map<std::string, std::deque<SLineNode>> byName;
    int lineCount = 0;
    int readCount = 0;
    int setPlace = -1;
};

// A "LineSet" element of "Data", with its lines.
struct SLineSet {
    void *node = nullptr;
    std::string name;
    SLineChildren lines;
    bool removed = false;
};

// The lines and sets of a project's "Data" element, read in one walk, with the node handles
// that remove them later: the rows are then looked up in constant time each instead of by a
// walk over the siblings of their line.
class CDataLines {
public:
    // Only lines of the wanted (folded) names are kept to be found: a deletion of a few lines
    // of a large project takes no handle of every other line.
    CDataLines(ORQ::CKVDXmlFile *file, std::unordered_set<std::string> wanted)
        : m_file(file), m_wanted(std::move(wanted)) {}
    ~CDataLines() {
        for (void *handle : m_handles)
            m_file->ReleaseNodeHandle(handle);
    }
    CDataLines(const CDataLines &) = delete;
    CDataLines &operator=(const CDataLines &) = delete;

    // Reads the children of the current node, "Data"; the cursor stands there again afterwards.
    void Read() {
        if (!m_file->GotoChildNode("", 0))
            return;
        do {
            CStr element;
            if (!m_file->GetNodeName(element))
                continue;
            if (element == "Line") {
                AddLine(m_direct);
            } else if (element == "LineSet") {
                auto set = std::make_unique<SLineSet>();
                set->node = Handle();
                set->lines.setPlace = static_cast<int>(m_sets.size());
                CStr name("name");
                if (m_file->GetNodeAttribute(name)) {
                    set->name = name;
                    m_setsByName[Folded(name)].push_back(set.get());
                }
                ReadSetLines(set->lines);
                m_sets.push_back(std::move(set));
            }
        } while (m_file->GotoNextSibling());
        m_file->GotoParentNode();
    }

    // The first set of exactly that name that has not been removed, else the only one of the
    // name in another case; null when there is none.
    SLineSet *FindSet(const std::string &name) {
        auto it = m_setsByName.find(Folded(name));
        if (it == m_setsByName.end())
            return nullptr;
        std::deque<SLineSet *> &sets = it->second;
        sets.erase(std::remove_if(sets.begin(), sets.end(),
                                  [](const SLineSet *set) { return set->removed; }),
                   sets.end());
        for (SLineSet *set : sets)
            if (set->name == name)
                return set;
        return sets.size() == 1 ? sets.front() : nullptr;
    }
    SLineChildren &DirectLines() { return m_direct; }

    enum ERemoval { REMOVED, NOT_FOUND, NOT_REMOVED };
    // Removes the first line of exactly that name of lines, else the only one of the name in
    // another case; a line removed is added to removed.
    ERemoval RemoveLine(SLineChildren &lines, const std::string &name,
                        std::vector<ORQ::CKvdDataBlock_V110::SRemovedLine> &removed) {
        auto it = lines.byName.find(Folded(name));
        if (it == lines.byName.end() || it->second.empty())
            return NOT_FOUND;
        std::deque<SLineNode> &named = it->second;
        auto at = std::find_if(named.begin(), named.end(),
                               [&name](const SLineNode &line) { return line.name == name; });
        if (at == named.end() && named.size() != 1)
            return NOT_FOUND;
        if (at == named.end())
            at = named.begin();
        const SLineNode line = *at;
        named.erase(at);
        if (!m_file->MoveToHandleNode(line.node) || !m_file->RemoveCurrentNode())
            return NOT_REMOVED;
        --lines.lineCount;
        removed.push_back({lines.setPlace, line.place, line.name});
        return REMOVED;
    }
    bool RemoveSet(SLineSet &set) {
        if (!m_file->MoveToHandleNode(set.node) || !m_file->RemoveCurrentNode())
            return false;
        set.removed = true;
        return true;
    }

private:
    void *Handle() {
        void *handle = m_file->GetCurrentNodeHandle();
        if (handle)
            m_handles.push_back(handle);
        return handle;
    }
    // Counts the "Line" at the cursor into lines, and keeps it by its name when it has one.
    void AddLine(SLineChildren &lines) {
        const int place = lines.readCount++;
        ++lines.lineCount;
        CStr name("name");
        if (!m_file->GetNodeAttribute(name))
            return;
        std::string folded = Folded(name);
        if (m_wanted.count(folded) == 0)
            return;
        if (void *handle = Handle())
            lines.byName[std::move(folded)].push_back(SLineNode{handle, place, name});
    }
    void ReadSetLines(SLineChildren &lines) {
        if (!m_file->GotoChildNode("Line", 0))
            return;
        do
            AddLine(lines);
        while (m_file->GotoNextSibling("Line"));
        m_file->GotoParentNode();
    }

    ORQ::CKVDXmlFile *m_file;
    std::unordered_set<std::string> m_wanted;
    std::vector<void *> m_handles;
    std::vector<std::unique_ptr<SLineSet>> m_sets;
    std::unordered_map<std::string, std::deque<SLineSet *>> m_setsByName;
    SLineChildren m_direct;
};

bool GotoData(ORQ::CKVDXmlFile *file) {
    return file->GotoRootNode() && file->GotoChildNode("Data", 0);
}

} // namespace

SDeleteResult CLineDeleter::DeleteKVDEntries(ORQ::CKVDXmlFile *file,
                                             const std::vector<SDeleteRow> &rows) {
    SDeleteResult result;
    if (!file || rows.empty() || !GotoData(file))
        return result;
    CStr version("version");
    const bool sets = file->GetNodeAttribute(version) && version == "1.2.0";
    std::unordered_set<std::string> wanted;
    for (const SDeleteRow &row : rows)
        wanted.insert(Folded(row.lineName));
    CDataLines data(file, std::move(wanted));
    data.Read();

    std::unordered_set<std::string> done;
    for (const SDeleteRow &row : rows) {
        // The rows of one line (one per data file of it) count once.
        if (!done.insert(row.gridName + '\n' + row.lineName).second)
            continue;
        if (row.gridName.empty()) {
            if (data.RemoveLine(data.DirectLines(), row.lineName, result.lines) ==
                CDataLines::REMOVED)
                ++result.linesRemoved;
            continue;
        }
        if (!sets) {
            // Such a row names a line of a set; a line of the same name outside the sets is
            // another line and stays.
            ORQ::ShowMessage(ImportText::kSetsNotSupported);
            continue;
        }
        SLineSet *set = data.FindSet(row.gridName);
        if (!set) {
            ORQ::ShowMessage(ImportText::kEntryNotFound);
            continue;
        }
        const CDataLines::ERemoval removal =
            data.RemoveLine(set->lines, row.lineName, result.lines);
        if (removal == CDataLines::NOT_FOUND) {
            CStr text;
            text.Format(ImportText::kLineNotFoundFormat, row.gridName.c_str(),
                        row.lineName.c_str());
            ORQ::ShowMessage(text);
        }
        if (removal != CDataLines::REMOVED)
            continue;
        ++result.linesRemoved;
        // A set left without lines goes with its last one.
        if (set->lines.lineCount == 0 && data.RemoveSet(*set)) {
            ++result.setsRemoved;
            result.sets.push_back(set->lines.setPlace);
        }
    }
    GotoData(file);
    return result;
}
