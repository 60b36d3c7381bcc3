#pragma once

#include "KVD3/KvdDataBlock.h"

#include <string>
#include <vector>

namespace ORQ {
class CKVDXmlFile;
}

// A grid row to delete: the names of its line set ("" outside sets) and line.
struct SDeleteRow {
    std::string gridName;
    std::string lineName;
};

// What a deletion removed.
struct SDeleteResult {
    int linesRemoved = 0;
    int setsRemoved = 0;
    // The elements removed, by their places before the deletion: what the project's data block
    // takes in place of a read of the whole document.
    std::vector<ORQ::CKvdDataBlock_V110::SRemovedLine> lines;
    std::vector<int> sets;
};

// Removes the lines of grid rows from the project file: a name takes the element of exactly that
// name, else the only one of it in another case (lines whose names differ in case alone are
// different lines), a line set left without lines goes with its last line, and the data files
// on disk are never touched.
class CLineDeleter {
public:
    // Rows naming the same line (one row per data file of a line) count once. Rows with a set
    // name in a project whose "Data" version knows no line sets are refused with a message and
    // remove nothing.
    static SDeleteResult DeleteKVDEntries(ORQ::CKVDXmlFile *file,
                                          const std::vector<SDeleteRow> &rows);
};
