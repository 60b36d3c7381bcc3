/*
 * Wraps a read-only libzip archive. Each of the three factories checks its input, opens the
 * archive and hands the zip_t to the constructor, which owns it until the destructor discards it.
 * Entry records come from libzip's stat through Fill, and names always pass through
 * CleanEntryName. Unzipping opens an entry with OpenEntry and streams it to a file or descriptor
 * through Copy. A memory unzip instead keeps one entry open across calls in the m_partial fields.
 * Starting any other unzip ends that state, except that asking for the same index again gives
 * ZR_PARTIALUNZ.
 */
#include "orq_utils/Unzipper.h"

#include "orq_utils/storage/FileReplacement.h"
#include "orq_utils/ZipShared.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ORQ {

namespace {

FILETIME ToFileTime(time_t t) {
    // Seconds between 1601-01-01 and 1970-01-01, then 100-ns units.
    const uint64_t ticks = (static_cast<uint64_t>(t) + 11644473600ULL) * 10000000ULL;
    // The low 32 bits go to dwLowDateTime and the high 32 bits to dwHighDateTime. For example, t =
    // 0 gives 116444736000000000 ticks.
    return FILETIME{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

int32_t ClampSize(zip_uint64_t size) {
    // Sizes of 2^31 bytes or more report INT32_MAX. For example, a 3 GiB entry shows as
    // 2147483647.
    return size > static_cast<zip_uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(size);
}

// Windows attribute bits from what the archive records: Unix mode bits (high half) for
// archives made on Unix, the MS-DOS bits otherwise.
uint32_t EntryAttributes(zip_t *za, zip_uint64_t index, const std::string &name) {
    zip_uint8_t system = ZIP_OPSYS_DEFAULT;
    zip_uint32_t external = 0;
    uint32_t attr = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &external) == 0) {
        if (system == ZIP_OPSYS_UNIX) {
            // Unix archivers store st_mode in the high 16 bits. For example, a mode of 0100444 has
            // no owner write bit and so becomes READONLY.
            const mode_t mode = external >> 16;
            if (S_ISDIR(mode))
                attr |= ZIP_ATTRIBUTE_DIRECTORY;
            // A mode of 0 means no mode was recorded, so the entry is not marked read-only.
            if (mode != 0 && !(mode & S_IWUSR))
                attr |= ZIP_ATTRIBUTE_READONLY;
        } else {
            // Otherwise the low bits are taken as MS-DOS attributes, masked to the five bits that
            // ZIPENTRY reports.
            attr =
                external & (ZIP_ATTRIBUTE_READONLY | ZIP_ATTRIBUTE_HIDDEN | ZIP_ATTRIBUTE_SYSTEM |
                            ZIP_ATTRIBUTE_DIRECTORY | ZIP_ATTRIBUTE_ARCHIVE);
        }
    }
    // If libzip cannot give the attributes, system stays at its default and attr at 0, so only the
    // name and this check decide.
    if (IsFolderName(name))
        attr |= ZIP_ATTRIBUTE_DIRECTORY;
    // Unix files get ARCHIVE, as MS-DOS tools usually set it on files.
    if (!(attr & ZIP_ATTRIBUTE_DIRECTORY) && system == ZIP_OPSYS_UNIX)
        attr |= ZIP_ATTRIBUTE_ARCHIVE;
    return attr;
}

} // namespace

std::unique_ptr<CUnzipper> CUnzipper::Open(const char *fileName, const char *password,
                                           EZResult &result) {
    if (!fileName || !*fileName) {
        result = ZR_ARGS;
        return nullptr;
    }
    struct stat st {};
    // A missing path, or one that is a folder, gives ZR_NOFILE.
    if (::stat(fileName, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = ZR_NOFILE;
        return nullptr;
    }
    if (st.st_size == 0) { // libzip would take an empty file for an empty archive
        result = ZR_CORRUPT;
        return nullptr;
    }
    int error = 0;
    zip_t *za = zip_open(fileName, ZIP_RDONLY, &error);
    if (!za) {
        // FromLibzip is given libzip's error code along with ZR_CORRUPT.
        result = FromLibzip(error, ZR_CORRUPT);
        return nullptr;
    }
    result = ZR_OK;
    return std::make_unique<CUnzipper>(za, password);
}

std::unique_ptr<CUnzipper> CUnzipper::Open(const void *buffer, unsigned int length,
                                           const char *password, EZResult &result) {
    if (!buffer || length == 0) {
        result = ZR_ARGS;
        return nullptr;
    }
    zip_error_t error;
    zip_error_init(&error);
    // With 0 as the free flag, libzip never frees the buffer, so the caller must keep it alive
    // until close.
    zip_source_t *source = zip_source_buffer_create(buffer, length, 0, &error);
    zip_t *za = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!za) {
        result = FromLibzip(&error, ZR_CORRUPT);
        // When opening fails, the source still belongs to this code and is freed here. On success
        // the archive owns the source.
        zip_source_free(source);
        zip_error_fini(&error);
        return nullptr;
    }
    zip_error_fini(&error);
    result = ZR_OK;
    return std::make_unique<CUnzipper>(za, password);
}

std::unique_ptr<CUnzipper> CUnzipper::OpenHandle(int fd, const char *password, EZResult &result) {
    if (fd < 0) {
        result = ZR_ARGS;
        return nullptr;
    }
    // The archive gets its own descriptor, closed on exec, and the caller keeps theirs. zip_fdopen
    // takes ownership only on success, which is why the copy is closed on failure.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        result = ZR_DUPHANDLE;
        return nullptr;
    }
    int error = 0;
    zip_t *za = zip_fdopen(copy, 0, &error);
    if (!za) {
        ::close(copy);
        result = FromLibzip(error, ZR_CORRUPT);
        return nullptr;
    }
    result = ZR_OK;
    return std::make_unique<CUnzipper>(za, password);
}

CUnzipper::CUnzipper(zip_t *za, const char *password) : m_za(za) {
    // With a null or empty password no default is set, and encrypted entries then fail when
    // opened.
    if (password && *password)
        zip_set_default_password(za, password);
}

CUnzipper::~CUnzipper() {
    // The open memory-unzip entry belongs to m_za, so it is closed before the archive is
    // discarded.
    EndPartial();
    zip_discard(m_za);
}

std::string CUnzipper::EntryName(int index) const {
    const char *raw = zip_get_name(m_za, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
    // An index libzip rejects yields a null name, which is cleaned as "".
    return CleanEntryName(raw ? raw : "");
}

EZResult CUnzipper::Fill(int index, ZIPENTRY *entry) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_za, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &st) != 0)
        return ZR_CORRUPT;
    // Zeroing first leaves every field libzip does not report at 0 and the name null-terminated.
    std::memset(entry, 0, sizeof(*entry));
    entry->index = index;
    const std::string name = EntryName(index);
    // At most 259 bytes are copied, so the last byte keeps the terminator from the memset.
    const size_t n = std::min(name.size(), sizeof(entry->name) - 1);
    std::memcpy(entry->name, name.data(), n);
    entry->attr = EntryAttributes(m_za, static_cast<zip_uint64_t>(index), name);
    if (st.valid & ZIP_STAT_MTIME)
        entry->atime = entry->ctime = entry->mtime = ToFileTime(st.mtime);
    if (st.valid & ZIP_STAT_COMP_SIZE)
        entry->comp_size = ClampSize(st.comp_size);
    if (st.valid & ZIP_STAT_SIZE)
        entry->unc_size = ClampSize(st.size);
    return ZR_OK;
}

EZResult CUnzipper::GetItem(int index, ZIPENTRY *entry) {
    if (!entry)
        return ZR_ARGS;
    if (index == -1) {
        std::memset(entry, 0, sizeof(*entry));
        entry->index = static_cast<int32_t>(Count());
        return ZR_OK;
    }
    if (!InRange(index))
        return ZR_ARGS;
    return Fill(index, entry);
}

EZResult CUnzipper::FindItem(const char *name, bool ignoreCase, int *index, ZIPENTRY *entry) {
    if (!name || !index)
        return ZR_ARGS;
    const std::string wanted = CleanEntryName(name);
    const zip_int64_t count = Count();
    // A name that cleans to nothing matches no entry and ends in ZR_NOTFOUND. Among duplicate
    // names, the lowest index wins.
    for (zip_int64_t i = 0; i < count && !wanted.empty(); ++i) {
        if (!SameName(EntryName(static_cast<int>(i)), wanted, ignoreCase))
            continue;
        *index = static_cast<int>(i);
        return entry ? Fill(*index, entry) : ZR_OK;
    }
    *index = -1;
    if (entry) {
        std::memset(entry, 0, sizeof(*entry));
        entry->index = -1;
    }
    return ZR_NOTFOUND;
}

EZResult CUnzipper::OpenEntry(int index, zip_file_t **file) {
    *file = nullptr;
    // An entry encrypted by a method libzip cannot decrypt is refused here: libzip 1.7 would
    // refuse it too, but lose the source layers it built for it (a leak on every such entry).
    zip_stat_t st;
    // A stat failure is not refused here; zip_fopen_index then reports it.
    if (zip_stat_index(m_za, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
        !zip_encryption_method_supported(st.encryption_method, 0))
        return ZR_PASSWORD;
    *file = zip_fopen_index(m_za, static_cast<zip_uint64_t>(index), 0);
    return *file ? ZR_OK : FromLibzip(zip_get_error(m_za), ZR_CORRUPT);
}

EZResult CUnzipper::CheckEnd(zip_file_t *file) {
    char extra;
    // Asking for one byte past the recorded size shows how the data end. A result of 0 is a clean
    // end, and 1 means the data are longer than recorded.
    const zip_int64_t n = zip_fread(file, &extra, 1);
    if (n < 0)
        return FromLibzip(zip_file_get_error(file), ZR_CORRUPT);
    return n == 0 ? ZR_OK : ZR_MISSIZE;
}

EZResult CUnzipper::Copy(int index, const std::function<bool(const char *, size_t)> &sink) {
    zip_file_t *file = nullptr;
    EZResult r = OpenEntry(index, &file);
    if (r != ZR_OK)
        return r;
    // Data are read in 65536-byte chunks.
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
        if (n < 0) {
            r = FromLibzip(zip_file_get_error(file), ZR_CORRUPT);
            break;
        }
        if (n == 0)
            break;
        // When the sink refuses, copying stops and the result is ZR_WRITE.
        if (!sink(chunk.data(), static_cast<size_t>(n))) {
            r = ZR_WRITE;
            break;
        }
    }
    // The entry is closed on every path, whether copying succeeded or not.
    zip_fclose(file);
    return r;
}

std::string CUnzipper::TargetPath(const std::string &target) const {
    // Relative targets are cleaned and placed under the base folder. For example, base "out/" with
    // "sub/a.txt" gives "out/sub/a.txt", and a target that cleans to nothing gives "" and then
    // ZR_ARGS.
    if (!target.empty() && target[0] == '/')
        return target;
    const std::string clean = CleanEntryName(target);
    return clean.empty() ? std::string() : m_baseDir + clean;
}

void CUnzipper::EndPartial() {
    if (m_partial)
        zip_fclose(m_partial);
    m_partial = nullptr;
    // Index -1 marks that no memory unzip is in progress, which the unzip methods test.
    m_partialIndex = -1;
}

EZResult CUnzipper::UnzipToFile(int index, const char *target, const SWriteFaults &writeFaults) {
    if (!target || !InRange(index))
        return ZR_ARGS;
    // Only a partial unzip of this same index is refused. A partial unzip of another index is
    // abandoned by EndPartial below.
    if (m_partial && m_partialIndex == index)
        return ZR_PARTIALUNZ;
    EndPartial();
    std::string path = TargetPath(target);
    if (path.empty())
        return ZR_ARGS;
    std::error_code ec;
    if (IsFolderName(EntryName(index))) {
        // Errors are ignored here; success means the folder exists afterwards, including when it
        // existed before.
        std::filesystem::create_directories(path, ec);
        return std::filesystem::is_directory(path) ? ZR_OK : ZR_NOFILE;
    }
    // Trailing slashes are stripped so that parent_path gives the folder. For example,
    // "out/a.txt/" becomes "out/a.txt" with parent "out".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    CFileReplacement file(path, writeFaults);
    if (!file.Open())
        return ZR_NOFILE;
    const EZResult r =
        Copy(index, [&file](const char *data, size_t size) { return file.Write(data, size); });
    // A failed copy returns before Commit, so the target is never committed.
    if (r != ZR_OK)
        return r;
    // Commit runs only when Finish succeeds.
    if (!file.Finish() || !file.Commit())
        return ZR_WRITE;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_za, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_MTIME)) {
        // Access and modification times both become the entry's time. A failure of utimensat still
        // leaves ZR_OK.
        const struct timespec times[2] = {{st.mtime, 0}, {st.mtime, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    return ZR_OK;
}

EZResult CUnzipper::UnzipToMemory(int index, char *buffer, unsigned int length) {
    if (!buffer || length == 0 || !InRange(index))
        return ZR_ARGS;
    if (m_partial && m_partialIndex != index)
        EndPartial();
    if (!m_partial) {
        zip_stat_t st;
        zip_stat_init(&st);
        // The recorded size is needed to know when the last part has been given.
        if (zip_stat_index(m_za, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE))
            return ZR_CORRUPT;
        const EZResult r = OpenEntry(index, &m_partial);
        if (r != ZR_OK)
            return r;
        m_partialIndex = index;
        m_partialDone = 0;
        m_partialSize = st.size;
    }
    // For example, with a 10000-byte entry and length 4096, three calls read 4096, 4096 and 1808
    // bytes, returning ZR_MORE, ZR_MORE and then CheckEnd's result. An empty entry goes straight
    // to CheckEnd.
    const zip_uint64_t want = std::min<zip_uint64_t>(length, m_partialSize - m_partialDone);
    zip_uint64_t got = 0;
    while (got < want) {
        const zip_int64_t n = zip_fread(m_partial, buffer + got, want - got);
        // A read of 0 bytes before the recorded size means the data are short, which gives
        // ZR_CORRUPT. The partial state is ended on any failure.
        if (n <= 0) {
            const EZResult r =
                n < 0 ? FromLibzip(zip_file_get_error(m_partial), ZR_CORRUPT) : ZR_CORRUPT;
            EndPartial();
            return r;
        }
        got += static_cast<zip_uint64_t>(n);
    }
    m_partialDone += got;
    if (m_partialDone < m_partialSize)
        return ZR_MORE;
    const EZResult r = CheckEnd(m_partial);
    EndPartial();
    return r;
}

EZResult CUnzipper::UnzipToHandle(int index, int fd) {
    if (fd < 0 || !InRange(index))
        return ZR_ARGS;
    if (m_partial && m_partialIndex == index)
        return ZR_PARTIALUNZ;
    EndPartial();
    // Folder entries have no data, so nothing is written.
    if (IsFolderName(EntryName(index)))
        return ZR_OK;
    return Copy(index, [fd](const char *data, size_t size) { return WriteAll(fd, data, size); });
}

void CUnzipper::SetBaseDir(const char *folder) {
    m_baseDir = folder ? folder : "";
    // The trailing '/' lets TargetPath simply concatenate, so "out" becomes "out/". An empty value
    // means paths are relative to the current folder.
    if (!m_baseDir.empty() && m_baseDir.back() != '/')
        m_baseDir += '/';
}

} // namespace ORQ
