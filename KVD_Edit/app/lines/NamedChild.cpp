/*
 * Moves the XML cursor to a named child of the current node. GotoNamedChild stops at the first
 * case-insensitive match. GotoPickedChild walks all siblings, lets CNamePick choose by its
 * exact-then-only-folded rule, and enters the chosen child again by its index.
 */
#include "KVD_Edit/app/lines/NamedChild.h"

#include "KVD3/KVDXmlFile.h"
#include "orq_utils/Str.h"

bool GotoNamedChild(ORQ::CKVDXmlFile *file, const char *element, const std::string &name) {
    if (!file->GotoChildNode(element, 0))
        return false;
    do {
        ORQ::CStr value("name");
        if (file->GetNodeAttribute(value) && ORQ::CStr::CompareNoCase(value, name) == 0)
            return true;
    } while (file->GotoNextSibling(element));
    file->GotoParentNode();
    return false;
}

void CNamePick::Offer(const std::string &candidate, int place) {
    if (candidate == m_name) {
        // Counting goes on past the first match, so a second exact match makes Picked return -1
        // while m_exact keeps the first place.
        if (m_exactCount++ == 0)
            m_exact = place;
    } else if (ORQ::CStr::CompareNoCase(candidate, m_name) == 0) {
        if (m_foldedCount++ == 0)
            m_folded = place;
    }
}

int CNamePick::Picked() const {
    if (m_exactCount > 0)
        return m_exactCount == 1 ? m_exact : -1;
    return m_foldedCount == 1 ? m_folded : -1;
}

bool GotoPickedChild(ORQ::CKVDXmlFile *file, const char *element, const std::string &name,
                     std::string *lastSeen) {
    if (lastSeen)
        *lastSeen = name;
    if (!file->GotoChildNode(element, 0))
        return false;
    CNamePick pick(name);
    int place = 0;
    do {
        ORQ::CStr value("name");
        const bool named = file->GetNodeAttribute(value) != 0;
        if (lastSeen)
            *lastSeen = named ? std::string(value) : std::string();
        if (named)
            pick.Offer(value, place);
        // place counts every child of the element kind, named or not, so it matches the index that
        // GotoChildNode takes below.
        ++place;
    } while (file->GotoNextSibling(element));
    file->GotoParentNode();
    return pick.Picked() >= 0 && file->GotoChildNode(element, pick.Picked());
}
