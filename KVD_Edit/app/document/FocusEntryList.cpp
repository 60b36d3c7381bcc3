/*
 * Keeps a document's selected lines. Each add or delete first resolves its address through the
 * project's query interface, then records it in the ordered entries and in one of two stores: a
 * per-set bit table for lines the project has, or a hash set for addresses kept as given.
 * IsSelected reads both stores. Until SetOwner gives a holder, every address is ignored.
 */
#include "KVD_Edit/app/document/FocusEntryList.h"

#include "KVD3/KvdDataBlockInterface.h"
#include "KVD_Edit/app/document/KvdGprDataFiles.h"

#include <algorithm>

void CFocusEntryList::SetOwner(IFocusListOwner *owner, CKvdGprDataFiles *holder) {
    m_owner = owner;
    m_holder = holder;
}

// Works on copies, so set and line change only when the query returns 1 (a line found). A negative
// result means ignore; any other result keeps the address as given.
bool CFocusEntryList::CheckAddress(int &set, int &line, bool *found) const {
    if (!m_holder)
        return false;
    const ORQ::CKvdDataBlockInterface_V110 *query = m_holder->GetDataBlockInterface();
    if (!query)
        return false;
    int s = set;
    int l = line;
    const int result =
        query->GetLineAddress(&l, nullptr, &s, ORQ::CKvdDataBlockInterface::WALK_BY_NAME);
    if (result < 0)
        return false;
    if (found)
        *found = result == 1;
    if (result == 1) {
        set = s;
        line = l;
    }
    return true;
}

void CFocusEntryList::AddFocusEntry(int set, int line, wxView *sender, bool update) {
    bool found = false;
    if (!CheckAddress(set, line, &found))
        return;
    // Every add is appended, duplicates included; the bit table and set count each line once.
    m_entries.push_back(CRowSelect{set, line});
    if (!found) {
        m_beyond.insert(Key(set, line));
    } else {
        m_beyond.erase(Key(set, line)); // kept as given before the project had the line
        Mark(set, line, true);
    }
    if (update && m_owner)
        m_owner->UpdateAllViewsWithHint(sender, kSelectionHint);
}

void CFocusEntryList::DeleteFocusEntry(int set, int line, wxView *sender, bool update) {
    if (!CheckAddress(set, line))
        return;
    const CRowSelect key{set, line};
    // Erase-remove takes out every equal entry, not just the first.
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), key), m_entries.end());
    Mark(set, line, false);
    m_beyond.erase(Key(set, line));
    if (update && m_owner)
        m_owner->UpdateAllViewsWithHint(sender, kSelectionHint);
}

bool CFocusEntryList::IsSelected(int set, int line) const {
    if (!CheckAddress(set, line))
        return false;
    // The emptiness test skips hashing the key when no address is kept as given.
    return Marked(set, line) || (!m_beyond.empty() && m_beyond.count(Key(set, line)) != 0);
}

bool CFocusEntryList::Marked(int set, int line) const {
    const auto s = static_cast<size_t>(set), l = static_cast<size_t>(line);
    return set >= 0 && line >= 0 && s < m_selected.size() && l < m_selected[s].size() &&
           m_selected[s][l];
}

void CFocusEntryList::Mark(int set, int line, bool selected) {
    // Returning early keeps m_lineCount a count of distinct lines: a second mark adds nothing, and
    // clearing an unmarked line cannot underflow.
    if (Marked(set, line) == selected)
        return;
    const auto s = static_cast<size_t>(set), l = static_cast<size_t>(line);
    // Growth happens only when marking, since clearing an unmarked line returned above.
    if (s >= m_selected.size())
        m_selected.resize(s + 1);
    if (l >= m_selected[s].size())
        m_selected[s].resize(l + 1, false);
    m_selected[s][l] = selected;
    m_lineCount = selected ? m_lineCount + 1 : m_lineCount - 1;
}

void CFocusEntryList::SetFocusPen(uint32_t colour, const int *style, const int *width) {
    m_pen.colour = colour;
    if (style)
        m_pen.style = *style;
    if (width)
        m_pen.width = *width;
}
