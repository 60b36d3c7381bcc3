/*
 * Builds maps from file stems to the lines that name them, read from a project's XML, so that a
 * file found for one line can be recognised as another line's. FromProject walks the Line elements
 * directly under Data (set "") and then those of each LineSet. For each Line, AddLineEntries walks
 * its DataFile entries and passes each folder-and-name stem to Add. Add files a stem under
 * m_owners when the entry's extension is radar data, else under m_users. Two different lines on
 * one key collapse to kSeveral, which OwnerOf reports as no owner and IsOthers judges by exact.
 */
#include "KVD_Edit/app/grid/LineFileNames.h"

#include "KVD3/KVDXmlFile.h"
#include "KVD3/KvdDataBlockInterface.h"
#include "orq_utils/FileSystemName.h"

namespace {

// The owner of a name that several lines give their files: another line's for every line.
const char kSeveral[] = "\x1f\x1f";

// The CStr starts as the attribute's name and is read back as its value; an absent attribute gives
// an empty string.
std::string Attribute(ORQ::CKVDXmlFile *file, const char *name) {
    ORQ::CStr value = name;
    return file->GetNodeAttribute(value) ? std::string(value) : std::string();
}

// The cursor goes back to the parent only when it entered a Line child, so the caller's position
// is the same either way.
void AddLines(CLineFileNames &names, ORQ::CKVDXmlFile *file, const std::string &set) {
    if (!file->GotoChildNode("Line", 0))
        return;
    do
        names.AddLineEntries(file, set, Attribute(file, "name"));
    while (file->GotoNextSibling("Line"));
    file->GotoParentNode();
}

} // namespace

std::string CLineFileNames::LineKey(const std::string &set, const std::string &line) {
    return set + '\x1f' + line;
}

CLineFileNames CLineFileNames::FromProject(ORQ::CKVDXmlFile *file) {
    CLineFileNames names;
    // An empty result, with nothing walked, when there is no file or its position cannot be saved.
    if (!file || !file->PushPosition())
        return names;
    if (file->GotoRootNode() && file->GotoChildNode("Data", 0)) {
        AddLines(names, file, std::string());
        if (file->GotoChildNode("LineSet", 0)) {
            do
                AddLines(names, file, Attribute(file, "name"));
            while (file->GotoNextSibling("LineSet"));
        }
    }
    // Both calls are reached on every path after the push, whether or not Data was found.
    file->GotoTopPosition();
    file->PopPosition();
    return names;
}

void CLineFileNames::AddLineEntries(ORQ::CKVDXmlFile *file, const std::string &set,
                                    const std::string &line) {
    if (!file->GotoChildNode("DataFile", 0))
        return;
    const std::string key = LineKey(set, line);
    do {
        ORQ::CStr folder = "FileDirPath";
        if (!file->GetSubNodeText(folder, 0))
            folder.clear();
        const std::string name = Attribute(file, "name");
        Add(folder.empty() ? name : std::string(folder) + "\\" + name, key,
            ORQ::CKvdDataBlockInterface_V110::IsGPRData(Attribute(file, "ext")));
    } while (file->GotoNextSibling("DataFile"));
    file->GotoParentNode();
}

// Example: "Data\Sub/./x01" splits into "Data", "Sub", "." and "x01"; the "." is dropped, and each
// folder goes through FileNameKey while the last part "x01" stays exact. Empty parts from doubled
// or leading separators are dropped too.
std::string CLineFileNames::StemKey(const std::string &stem) {
    std::string key;
    size_t begin = 0;
    while (begin <= stem.size()) {
        size_t end = stem.find_first_of("\\/", begin);
        if (end == std::string::npos)
            end = stem.size();
        const std::string part = stem.substr(begin, end - begin);
        begin = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (!key.empty())
            key += '/';
        key += end < stem.size() ? ORQ::FileNameKey(part) : part;
    }
    return key;
}

void CLineFileNames::Add(const std::string &stem, const std::string &line, bool lineFile) {
    // try_emplace keeps the first line. The same line again changes nothing, and a different line
    // turns the entry into kSeveral.
    const auto entry = (lineFile ? m_owners : m_users).try_emplace(StemKey(stem), line);
    if (!entry.second && entry.first->second != line)
        entry.first->second = kSeveral;
}

std::string CLineFileNames::OwnerOf(const std::string &stem) const {
    const auto owner = m_owners.find(StemKey(stem));
    return owner == m_owners.end() || owner->second == kSeveral ? std::string() : owner->second;
}

// With an owner, the line that owns the stem is never told it is others'. An exact find is others'
// only when a single other line owns the stem. A find in another letter case is others' whenever
// an owner is found. With no owner, only a find in another letter case can be others', through
// another line's entry in m_users.
bool CLineFileNames::IsOthers(const std::string &stem, const std::string &line, bool exact) const {
    const std::string key = StemKey(stem);
    const auto owner = m_owners.find(key);
    if (owner != m_owners.end()) {
        // Lines that share a name are named by the open; the name asked for stays theirs.
        if (owner->second == line)
            return false;
        return !exact || owner->second != kSeveral;
    }
    if (exact)
        return false;
    const auto user = m_users.find(key);
    return user != m_users.end() && user->second != line;
}
