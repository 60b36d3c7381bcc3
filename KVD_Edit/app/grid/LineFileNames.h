#pragma once

#include <string>
#include <unordered_map>

namespace ORQ {
class CKVDXmlFile;
}

// The names a project's lines give their files, which keep a line from another line's files.
// A line's files are looked for under its name in any letter case, since projects copied from
// Windows name them in other letters than the disk does; but a file whose name is exactly that
// of another line's radar data (x01.GPS beside the lines X01 and x01) is that line's, and never
// this one's, however this line's name or entry finds it; and a file found in another letter
// case whose name another line's entry uses is that line's too.
class CLineFileNames {
public:
    // The key of a line: its set's name ("" outside sets) and its own name, exactly.
    static std::string LineKey(const std::string &set, const std::string &line);

    // The names of every file entry of every line of the project (one walk of its data block;
    // the cursor comes back).
    static CLineFileNames FromProject(ORQ::CKVDXmlFile *file);
    // Notes the names of the file entries of the "Line" element under the cursor (the cursor
    // comes back to it).
    void AddLineEntries(ORQ::CKVDXmlFile *file, const std::string &set, const std::string &line);

    // Notes that the line of key names files by stem: a path relative to the project folder
    // ("\" or "/" separators) without extension, in the program's text; lineFile: the stem of
    // the line's radar data (its .dt1 and .hd, and the files beside them).
    void Add(const std::string &stem, const std::string &line, bool lineFile);
    // The key of the line whose radar data bears exactly the name stem; empty when none does,
    // or several do.
    std::string OwnerOf(const std::string &stem) const;
    // Whether the file at stem, found for the line of key (exact: under the name asked for,
    // else in another letter case), is another line's.
    bool IsOthers(const std::string &stem, const std::string &line, bool exact) const;

private:
    // Folders without regard to case (a copy from Windows may spell them otherwise); the name
    // itself exactly.
    static std::string StemKey(const std::string &stem);

    // By stem key: the line whose radar data bears the name, and the line whose other entries
    // use it; kSeveral where more than one does.
    std::unordered_map<std::string, std::string> m_owners, m_users;
};
