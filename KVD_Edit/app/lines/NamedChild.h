#pragma once

#include <string>

namespace ORQ {
class CKVDXmlFile;
}

// Moves from the current node of file to its first child `element` (a "LineSet" or a "Line")
// whose "name" attribute equals name without regard to case; a child without the attribute
// never matches. False when there is none, the cursor then staying where it was. For asking
// whether a name is taken; a write to the line a row stands for finds it with GotoPickedChild.
bool GotoNamedChild(ORQ::CKVDXmlFile *file, const char *element, const std::string &name);

// Which of the children of one kind a name stands for, the children offered one by one with
// their places: the child of exactly that name; without one, the only child whose name equals
// it without regard to letter case (a name stored in another case, as Windows keeps names,
// still finds its line). A project made on Linux may hold lines whose names differ in case
// alone, and they are different lines: a name that several children carry exactly, or that
// several match without regard to case while none carries it exactly, stands for none of them,
// since which one was meant cannot be told.
class CNamePick {
public:
    explicit CNamePick(const std::string &name) : m_name(name) {}
    void Offer(const std::string &candidate, int place);
    // The place of the child the name stands for; -1 for none.
    int Picked() const;

private:
    std::string m_name;
    int m_exact = -1;
    int m_exactCount = 0;
    int m_folded = -1;
    int m_foldedCount = 0;
};

// Moves from the current node of file to its child `element` that name stands for (CNamePick
// over the children's "name" attributes; a child without one is offered as unnamed). False,
// the cursor staying, when it stands for none; lastSeen (when given) then holds the name of
// the last child looked at (name itself when there was none).
bool GotoPickedChild(ORQ::CKVDXmlFile *file, const char *element, const std::string &name,
                     std::string *lastSeen = nullptr);
