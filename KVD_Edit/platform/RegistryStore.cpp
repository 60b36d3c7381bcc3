/*
 * Maps registry-style keys and the application profile onto INI files through CIniFile. Each
 * object holds only a file path and the write faults; every call reads or writes the file itself,
 * so nothing is cached between calls. A key is an INI section and must exist, made by CreateKey,
 * before SetValue accepts values in it. Both classes wrap each value they write in double quotes.
 */
#include "KVD_Edit/platform/RegistryStore.h"

#include "KVD_Edit/platform/IniFile.h"
#include "KVD_Edit/platform/SettingsFolder.h"

namespace {
const char kStoreName[] = "/Registry.ini";

// Gives the text before the last slash, or empty when there is no slash: "/a/b.ini" gives "/a",
// "b.ini" gives "", and "/b.ini" also gives "".
std::string FolderOf(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
} // namespace

bool CRegistryStore::KeyExists(const std::string &key) const {
    return CIniFile::HasSection(m_path, key);
}

bool CRegistryStore::CreateKey(const std::string &key) {
    if (KeyExists(key))
        return true;
    const std::string folder = FolderOf(m_path);
    // The folder is made before the section, since writing the section needs it; an empty folder
    // skips this step.
    if (!folder.empty() && !EnsureFolder(folder))
        return false;
    return CIniFile::EnsureSection(m_path, key);
}

bool CRegistryStore::GetValue(const std::string &key, const std::string &name,
                              std::string &out) const {
    // Checked first because ReadString returns the empty default for a missing value, which would
    // look the same as a stored empty one.
    if (!CIniFile::HasKey(m_path, key, name))
        return false;
    out = CIniFile::ReadString(m_path, key, name, std::string());
    return true;
}

bool CRegistryStore::SetValue(const std::string &key, const std::string &name,
                              const std::string &value) {
    // Never creates the key itself; callers use CreateKey first.
    if (!KeyExists(key))
        return false;
    return CIniFile::WriteString(m_path, key, name, "\"" + value + "\"", m_writeFaults);
}

bool CRegistryStore::DeleteValue(const std::string &key, const std::string &name) {
    return CIniFile::DeleteKey(m_path, key, name);
}

// The three stores share one file name and differ only in their folder.
CRegistryStore CRegistryStore::CurrentUser() {
    return CRegistryStore(GetMakerConfigFolder() + kStoreName);
}

CRegistryStore CRegistryStore::CurrentUserVolatile() {
    return CRegistryStore(GetRuntimeFolderPath() + kStoreName);
}

CRegistryStore CRegistryStore::LocalMachine() {
    return CRegistryStore(GetMachineFolderPath() + kStoreName);
}

std::string CAppProfile::PathIn(const std::string &settingsFolder) {
    return settingsFolder + "/Profile.ini";
}

int CAppProfile::GetProfileInt(const std::string &section, const std::string &entry,
                               int def) const {
    return CIniFile::ReadInt(m_path, section, entry, def);
}

std::string CAppProfile::GetProfileString(const std::string &section, const std::string &entry,
                                          const std::string &def) const {
    return CIniFile::ReadString(m_path, section, entry, def);
}

bool CAppProfile::WriteProfileInt(const std::string &section, const std::string &entry, int value) {
    // The number goes through WriteProfileString, so it is stored quoted like any text: 42 becomes
    // "42".
    return WriteProfileString(section, entry, std::to_string(value));
}

bool CAppProfile::WriteProfileString(const std::string &section, const std::string &entry,
                                     const std::string &value) {
    // Quoted, so texts with blanks or quotes at their ends come back as written.
    return CIniFile::WriteString(m_path, section, entry, "\"" + value + "\"", m_writeFaults);
}
