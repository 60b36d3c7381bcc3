/*
 * Holds one CXmlDom document with its file path, a stack of remembered node handles and a progress
 * callback, and passes navigation, reading and editing calls through to the document's cursor. A
 * file is loaded into a fresh wrapper by LoadDocument, and only once that succeeds are the held
 * positions released and the document replaced, so no held handle outlives the document it came
 * from. The sub-node getters and setters move to a child, act on it and move back to the parent,
 * so the cursor ends where it began. Calls that reach the document fail (0, null or
 * XML_SAVE_WRITE_FAILED) while none is loaded.
 */
#include "KVD3/KVDXmlFile.h"

#include "KVD3/VersionRecord.h"
#include "orq_utils/MessageSink.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace ORQ {

namespace {

const char kVersionRecord[] =
    "KVDXmlFile\t1.1.1.0\tVersion 1 Release 1\t2005-10-14\tKVD3-KVDXMLFILE";
// Size of the zero-filled scratch buffer m_tmpTxt, so GetMaxTxtSz reports 256.
const int kScratchSize = 256;

} // namespace

CKVDXmlFile::CKVDXmlFile() : m_tmpTxt(kScratchSize, '\0') {
    // GetVersion reports this parsed value.
    KVDVersionToNum("1.1.0", m_version);
}

CKVDXmlFile::~CKVDXmlFile() {
    // Runs in the body, before m_dom is destroyed as a member, so every held handle goes back to
    // the document that issued it.
    ReleasePositions();
}

void CKVDXmlFile::ReleasePositions() {
    // Without a document the handles cannot be given back; the list is only emptied.
    if (m_dom)
        for (void *h : m_positions)
            m_dom->ReleaseNodeHandle(h);
    m_positions.clear();
}

int CKVDXmlFile::Uninitialize() {
    // The positions are released before the document that issued them goes.
    ReleasePositions();
    m_dom.reset();
    return 1;
}

int CKVDXmlFile::NewDocument() {
    try {
        // The new wrapper is built before anything held changes; if allocation throws, 0 is
        // returned and the old document, path and positions stay.
        auto dom = std::make_unique<CXmlDom>();
        dom->SetProgress(m_progress);
        // The held positions belong to the old document, so they are released before it is
        // replaced; m_path is left as it was.
        ReleasePositions();
        m_dom = std::move(dom);
        return 1;
    } catch (...) {
        return 0;
    }
}

std::unique_ptr<CXmlDom> CKVDXmlFile::LoadDocument(const CStr &path) const {
    // The file is loaded into a wrapper of its own: the current document, path and positions
    // are given up only once the new file has loaded, so a failed load can never lead a later
    // save to write an empty document over the last good file.
    std::unique_ptr<CXmlDom> dom;
    try {
        dom = std::make_unique<CXmlDom>();
        dom->SetProgress(m_progress);
    } catch (...) {
        return nullptr;
    }
    if (dom->LoadFile(path.c_str()) != 1) {
        // An empty failure reason from the document is replaced by a generic one for the message.
        const std::string why = dom->GetLoadFailure().empty()
                                    ? std::string("File does not appear to be in XML format.")
                                    : dom->GetLoadFailure();
        ShowMessage("Failed to load file:\n" + path + "\n" + why + "\nOperation aborted.",
                    MB_ICONWARNING);
        return nullptr;
    }
    return dom;
}

int CKVDXmlFile::Initialize(CStr path) {
    std::unique_ptr<CXmlDom> dom = LoadDocument(path);
    if (!dom)
        return 0;
    // Reached only after a successful load, so a failed Initialize leaves the old state whole.
    ReleasePositions();
    m_dom = std::move(dom);
    m_path = path;
    return 1;
}

int CKVDXmlFile::LoadCopy(CStr path) {
    std::unique_ptr<CXmlDom> dom = LoadDocument(path);
    if (!dom)
        return 0;
    // The copy takes over the current document's stamp; with nothing loaded it keeps the stamp of
    // its own load. m_path is not touched.
    if (m_dom)
        dom->SetFileStamp(m_dom->GetFileStamp());
    ReleasePositions();
    m_dom = std::move(dom);
    return 1;
}

void CKVDXmlFile::SetProgress(std::function<void()> progress) {
    m_progress = std::move(progress);
    // Documents made later get the callback in NewDocument and LoadDocument.
    if (m_dom)
        m_dom->SetProgress(m_progress);
}

int CKVDXmlFile::Save(CStr path, const SWriteFaults &writeFaults) {
    // The kept path changes before the document is checked, so it changes even when the save then
    // fails.
    if (!path.empty())
        m_path = path;
    if (m_path.empty())
        return XML_SAVE_NO_PATH;
    if (!m_dom)
        return XML_SAVE_WRITE_FAILED;
    return m_dom->SaveFile(m_path.c_str(), writeFaults);
}

CFileStamp CKVDXmlFile::GetFileStamp() const {
    return m_dom ? m_dom->GetFileStamp() : CFileStamp();
}

int CKVDXmlFile::GotoRootNode() {
    return m_dom ? m_dom->MoveToRootNode() : 0;
}

int CKVDXmlFile::GotoParentNode() {
    return m_dom ? m_dom->MoveToParentNode(nullptr) : 0;
}

int CKVDXmlFile::MoveToNthChild(const CStr &name, int n) {
    // Both moves match on the element name. Example: n = 2 goes to the first match, then two
    // further siblings, ending on the third element of that name.
    if (!m_dom->MoveToFirstChildNode(name.c_str()))
        return 0;
    while (n > 0) {
        --n;
        if (!m_dom->MoveToNextSiblingNode(name.c_str())) {
            // The cursor already sits on a child, so it goes back to the node it started from.
            m_dom->MoveToParentNode(nullptr);
            return 0;
        }
    }
    return 1;
}

int CKVDXmlFile::GotoChildNode(CStr name, int n) {
    if (!m_dom)
        return 0;
    if (name.empty())
        return m_dom->MoveToFirstChildNode(nullptr);
    return MoveToNthChild(name, n);
}

int CKVDXmlFile::GotoNextSibling() {
    return m_dom ? m_dom->MoveToNextSiblingNode(nullptr) : 0;
}

int CKVDXmlFile::GotoNextSibling(CStr name) {
    return m_dom ? m_dom->MoveToNextSiblingNode(name.c_str()) : 0;
}

int CKVDXmlFile::GetNodeName(CStr &out) {
    std::string text;
    // On failure out stays as it was.
    if (!m_dom || !m_dom->GetNodeName(text))
        return 0;
    out = text;
    return 1;
}

int CKVDXmlFile::GetNodeText(CStr &out) {
    std::string text;
    if (!m_dom || !m_dom->GetNodeText(text))
        return 0;
    out = text;
    return 1;
}

int CKVDXmlFile::GetNodeAttribute(CStr &nameInOut) {
    std::string value;
    // nameInOut names the attribute on entry and receives its value on success.
    if (!m_dom || !m_dom->GetNodeAttributeText(nameInOut, value))
        return 0;
    nameInOut = std::move(value);
    return 1;
}

int CKVDXmlFile::GetSubNodeText(CStr &nameInOut, int n) {
    // nameInOut names the child first and is then overwritten with its text; the cursor returns to
    // the parent whenever the move succeeded.
    if (!GotoChildNode(nameInOut, n))
        return 0;
    const int result = GetNodeText(nameInOut);
    m_dom->MoveToParentNode(nullptr);
    return result;
}

int CKVDXmlFile::GetSubNodeAttribute(CStr &attributeInOut, CStr child, int n) {
    if (!GotoChildNode(child, n))
        return 0;
    const int result = GetNodeAttribute(attributeInOut);
    m_dom->MoveToParentNode(nullptr);
    return result;
}

int CKVDXmlFile::SetNodeAttribute(CStr name, CStr value) {
    return m_dom ? m_dom->SetNodeAttributeText(name.c_str(), value.c_str()) : 0;
}

int CKVDXmlFile::SetNodeText(CStr text) {
    if (!m_dom || !m_dom->HasCurrentNode())
        return 0;
    // When the document cannot set the text directly, the children are scanned for a text node.
    if (m_dom->SetNodeText(text.c_str()))
        return 1;
    // Mixed content whose first child is not the text: leave it alone.
    if (m_dom->MoveToFirstChildNode(nullptr)) {
        bool hasText = false;
        // Stops at the first text child or after the last sibling.
        do {
            short children, attributes, isText;
            m_dom->GetNodeInfo(children, attributes, isText);
            hasText = hasText || isText;
        } while (!hasText && m_dom->MoveToNextSiblingNode(nullptr));
        // Back on the element before deciding, so the append below goes under it.
        m_dom->MoveToParentNode(nullptr);
        if (hasText)
            return 0;
    }
    // Reached when the element has no children or none of them is text.
    return m_dom->AppendTextChildNode(text.c_str());
}

int CKVDXmlFile::SetSubNodeText(CStr child, CStr text, int n) {
    if (!GotoChildNode(child, n))
        return 0;
    const int result = SetNodeText(text);
    m_dom->MoveToParentNode(nullptr);
    return result;
}

int CKVDXmlFile::SetSubNodeAttribute(CStr child, CStr name, CStr value, int n) {
    if (!GotoChildNode(child, n))
        return 0;
    const int result = SetNodeAttribute(name, value);
    m_dom->MoveToParentNode(nullptr);
    return result;
}

int CKVDXmlFile::AppendChildNode(CStr name) {
    return m_dom ? m_dom->AppendChildNode(name.c_str()) : 0;
}

int CKVDXmlFile::AppendTextChildNode(CStr text) {
    return m_dom ? m_dom->AppendTextChildNode(text.c_str()) : 0;
}

int CKVDXmlFile::RemoveCurrentNode() {
    return m_dom ? m_dom->RemoveCurrentNode() : 0;
}

int CKVDXmlFile::PushPosition() {
    if (!m_dom)
        return 0;
    void *h = m_dom->GetCurrentNodeHandle();
    // A null handle means there is no current node to remember.
    if (!h)
        return 0;
    try {
        // If the push throws, the handle just obtained is given back so that nothing keeps it.
        m_positions.push_back(h);
    } catch (...) {
        m_dom->ReleaseNodeHandle(h);
        return 0;
    }
    return 1;
}

int CKVDXmlFile::GotoTopPosition() {
    if (!m_dom || m_positions.empty())
        return 0;
    // The top handle stays on the stack; PopPosition is what releases it.
    return m_dom->MoveToHandleNode(m_positions.back());
}

int CKVDXmlFile::PopPosition() {
    if (!m_dom || m_positions.empty())
        return 0;
    // Released before it leaves the stack, which is the only record of it.
    m_dom->ReleaseNodeHandle(m_positions.back());
    m_positions.pop_back();
    return 1;
}

void *CKVDXmlFile::GetCurrentNodeHandle() {
    // A handle obtained here is given back with ReleaseNodeHandle, as PushPosition and PopPosition
    // do with theirs.
    return m_dom ? m_dom->GetCurrentNodeHandle() : nullptr;
}

int CKVDXmlFile::MoveToHandleNode(void *handle) {
    return m_dom ? m_dom->MoveToHandleNode(handle) : 0;
}

const void *CKVDXmlFile::GetCurrentNodeKey() const {
    return m_dom ? m_dom->GetCurrentNodeKey() : nullptr;
}

void CKVDXmlFile::ReleaseNodeHandle(void *handle) {
    if (m_dom)
        m_dom->ReleaseNodeHandle(handle);
}

} // namespace ORQ

void KVDXmlFile_GetVerStr(char *buffer, int size) {
    // Copies the module's version record into the caller's buffer.
    ORQ::CopyVersionRecord(ORQ::kVersionRecord, buffer, size);
}
