/*
 * Holds one loaded project file and the query interface built over it, plus two counters that tell
 * anything derived from them when to rebuild. Loading releases whatever was held, and every failed
 * step releases again, so a failed load leaves the holder empty. Line removal tries an in-place
 * update of the interface and falls back to a full rebuild. Saving puts back the file's previous
 * path whenever the write fails and keeps a readable reason for the caller.
 */
#include "KVD_Edit/app/document/KvdGprDataFiles.h"

#include "KVD3/KVDXmlFile.h"
#include "KVD3/KvdDataBlockInterface.h"
#include "KVD3/XmlDom.h"
#include "KVD_Edit/app/shell/BusyIndicator.h"
#include "orq_utils/MessageSink.h"
#include "orq_utils/storage/ReplacementSweep.h"

#include <new>

CKvdGprDataFiles::CKvdGprDataFiles() = default;

CKvdGprDataFiles::~CKvdGprDataFiles() {
    Release();
}

// The interface is reset before the file it reads. Both counters grow even when nothing was held,
// so any caller of Release tells dependants to rebuild; the destructor calls it too.
void CKvdGprDataFiles::Release() {
    m_interface.reset();
    m_file.reset();
    ++m_generation;
    ++m_fileGeneration;
}

int CKvdGprDataFiles::LoadKvdXmlFile(const char *path) {
    Release();
    if (!path)
        return 0;
    // With nothrow a failed allocation comes back null and the load returns 0 instead of throwing.
    m_file.reset(new (std::nothrow) ORQ::CKVDXmlFile());
    if (!m_file)
        return 0;
    // The load, the reading of the data block and every later save keep the busy dialog going.
    m_file->SetProgress(&BusyTick);
    // Only a result of 1 counts as loaded; anything else drops the half-made file object.
    if (m_file->Initialize(ORQ::CStr(path)) != 1) {
        Release();
        return 0;
    }
    // A save killed at its rename left its whole temporary copy beside the project: it goes.
    ORQ::RemoveStaleTemporaries(path);
    m_interface.reset(ORQ::CKvdDataBlockInterface::CreateAndInit(m_file.get(), 1, nullptr));
    if (!m_interface) {
        Release();
        return 0;
    }
    // The cursor is placed after the interface is built, so a successful load ends on the root's
    // first "Data" child.
    if (!m_file->GotoRootNode() || !m_file->GotoChildNode("Data", 0)) {
        Release();
        return 0;
    }
    return 1;
}

int CKvdGprDataFiles::UpdateKvdDataBlockPtr() {
    // The generation grows before the file is checked, so dependants rebuild even when this fails;
    // the file generation stays because the file object is kept.
    ++m_generation;
    m_interface.reset();
    if (!m_file)
        return 0;
    m_interface.reset(ORQ::CKvdDataBlockInterface::CreateAndInit(m_file.get(), 1, nullptr));
    return m_interface ? 1 : 0;
}

int CKvdGprDataFiles::RemoveLines(const std::vector<ORQ::CKvdDataBlock_V110::SRemovedLine> &lines,
                                  const std::vector<int> &sets, uint64_t before,
                                  std::vector<ORQ::CKvdDataBlockInterface_V110::SLineMove> &moves) {
    // Cleared first so that every rebuild fallback below leaves moves empty.
    moves.clear();
    ORQ::CKvdDataBlockInterface_V110 *dbi = GetDataBlockInterface();
    const CXmlDom *dom = m_file ? m_file->GetFileHnd() : nullptr;
    if (!dbi || !dom)
        return UpdateKvdDataBlockPtr();
    // The interface gets the caller's change count from before the removal and the file's current
    // one; a false return is answered with a full rebuild, whose result is returned.
    if (!dbi->RemoveLines(lines, sets, before, dom->GetChangeCount(), moves))
        return UpdateKvdDataBlockPtr();
    // An in-place update still moved line addresses, so the generation grows.
    ++m_generation;
    return 1;
}

int CKvdGprDataFiles::SaveKvdXmlFile(const char *path, const ORQ::SWriteFaults &writeFaults) {
    // Reset up front so a successful save leaves no reason from an earlier failure.
    m_saveFailure.clear();
    if (!m_file)
        return XML_SAVE_WRITE_FAILED;
    const ORQ::CStr previous = m_file->GetFilePathName();
    // A null path is passed as an empty string, which saves to the file's own path.
    const int result = m_file->Save(ORQ::CStr(path ? path : ""), writeFaults);
    if (result != 0) {
        // Restored on any nonzero result, so a failed write never leaves the file pointing at the
        // new path.
        m_file->SetFilePathName(previous);
        if (const CXmlDom *dom = m_file->GetFileHnd()) {
            m_saveFailure = ORQ::SystemReason(dom->GetSaveError());
            // When the library parked the new content elsewhere, the reason names that place.
            if (!dom->GetSavedAside().empty())
                m_saveFailure += "\nThe project file is gone from its folder: its new content is "
                                 "kept in " +
                                 dom->GetSavedAside() + ".";
        }
    }
    return result;
}

std::string CKvdGprDataFiles::GetFilePathName() const {
    return m_file ? std::string(m_file->GetFilePathName()) : std::string();
}

ORQ::CKvdDataBlockInterface_V110 *CKvdGprDataFiles::GetDataBlockInterface() const {
    return dynamic_cast<ORQ::CKvdDataBlockInterface_V110 *>(m_interface.get());
}
