#include "KVD_Edit/app/grid/GridSelection.h"

#include "orq_utils/Str.h"

#include <unordered_set>

std::string CGridSelection::Fold(const std::string &key) {
    // Names are code page 1252 text: its letters compare without case, as everywhere in the
    // program (ORQ::CStr::CompareNoCase).
    std::string folded = key;
    for (char &c : folded)
        c = ORQ::UpperCp1252(c);
    return folded;
}

std::vector<bool> CGridSelection::Restore(const std::vector<std::string> &rowKeys,
                                          const std::vector<std::string> &savedKeys) {
    std::vector<bool> selected(rowKeys.size(), false);
    if (savedKeys.empty())
        return selected;
    // A saved key finds its rows by their exact key; only a key that no row carries exactly
    // finds them without regard to case. Lines whose names differ in case alone keep their own
    // selection, so that an edit never passes to the other line.
    const std::unordered_set<std::string> rows(rowKeys.begin(), rowKeys.end());
    std::unordered_set<std::string> exact, folded;
    for (const std::string &key : savedKeys) {
        if (rows.count(key))
            exact.insert(key);
        else
            folded.insert(Fold(key));
    }
    for (size_t i = 0; i < rowKeys.size(); ++i)
        selected[i] = exact.count(rowKeys[i]) != 0 ||
                      (!folded.empty() && folded.count(Fold(rowKeys[i])) != 0);
    return selected;
}

int CGridSelection::FindRow(const std::vector<std::string> &rowKeys, const std::string &key) {
    if (key.empty())
        return -1;
    for (size_t i = 0; i < rowKeys.size(); ++i)
        if (rowKeys[i] == key)
            return static_cast<int>(i);
    const std::string folded = Fold(key);
    for (size_t i = 0; i < rowKeys.size(); ++i)
        if (Fold(rowKeys[i]) == folded)
            return static_cast<int>(i);
    return -1;
}

int CGridSelection::CurrentRow(const std::vector<bool> &selected, int current, int wanted) {
    const int rows = static_cast<int>(selected.size());
    const auto isRow = [rows](int row) { return row >= 0 && row < rows; };
    int first = -1;
    for (int i = 0; i < rows && first < 0; ++i)
        if (selected[i])
            first = i;
    if (isRow(wanted) && (selected[wanted] || first < 0))
        return wanted;
    if (isRow(current) && selected[current])
        return current;
    return first;
}
