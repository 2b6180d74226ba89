/*
 * Keeps a Windows-style registry in one text file, and in memory while any key is open. The first
 * RegCreateKeyEx locks a companion .lock file and parses the registry file into the Store.
 * Setting, querying and deleting values then work on that copy alone, and the RegCloseKey that
 * closes the last key writes it back if it changed and gives up the lock. The Store's mutex keeps
 * threads apart, the file lock keeps processes apart. Each handle must be closed: until then
 * changes stay in memory and another process that opens a key waits.
 */
#include "platform/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

namespace {

constexpr const char* kFolderName = "PocketKestro-C";
constexpr const char* kFileName = "registry";
// The first line names the version. Version 2 files end with the end marker, so that a file cut
// at a line boundary (which still parses) is told from a whole one. Version 1 files have no
// marker; they are still read, and the next save writes them as version 2.
constexpr std::string_view kHeaderStart = "; PocketKestro-C registry ";
// Format writes this line, but Parse skips it as a comment because of its semicolon; the version
// matters only to Read.
constexpr std::string_view kHeader = "; PocketKestro-C registry 2\n";
constexpr std::string_view kFormerHeader = "; PocketKestro-C registry 1\n";
constexpr std::string_view kEndMarker = "; end of PocketKestro-C registry";
// Appended to the file's path for mkostemp, which puts letters and digits in place of the Xs.
constexpr std::string_view kTemporaryTemplate = ".XXXXXX";
// Given to the folder only when mkdir creates it; an existing folder keeps the mode it has.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

struct ErrnoCode {
    int error;
    LONG code;
};
// Several errno values share a code. Those not listed become ERROR_GEN_FAILURE in CodeForErrno.
constexpr std::array kErrnoCodes{
    ErrnoCode{EACCES, ERROR_ACCESS_DENIED},   ErrnoCode{EPERM, ERROR_ACCESS_DENIED},
    ErrnoCode{EROFS, ERROR_ACCESS_DENIED},    ErrnoCode{ENOENT, ERROR_PATH_NOT_FOUND},
    ErrnoCode{ENOTDIR, ERROR_PATH_NOT_FOUND}, ErrnoCode{ENOSPC, ERROR_DISK_FULL},
    ErrnoCode{EDQUOT, ERROR_DISK_FULL},       ErrnoCode{ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    ErrnoCode{EIO, ERROR_WRITE_FAULT},
};

LONG CodeForErrno(int error) {
    for (const ErrnoCode& entry : kErrnoCodes) {
        if (entry.error == error) {
            return entry.code;
        }
    }
    return ERROR_GEN_FAILURE;
}

// What an HKEY points to. It holds the path alone, and the values stay in Store::contents, so two
// handles to one key see each other's changes at once.
struct KeyHandle {
    QString path;
};

// The open file: one per process, shared by every open key.
struct Store {
    std::mutex mutex;
    // Owns the handles: RegCreateKeyEx puts them in and RegCloseKey deletes them. While the set is
    // empty, the file is neither locked nor loaded.
    std::set<KeyHandle*> keys;
    int lockFd = -1;
    // Kept from the open, so that the save goes to the file that was read even if the environment
    // variables change in between.
    QByteArray filePath;
    registry_file::Contents contents;
    // Set by a new key, a written value or a deleted one. Without it the last close writes
    // nothing.
    bool dirty = false;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Looks the pointer up among the open handles before anything dereferences it, so a null, closed
// or made-up key gives nullptr. The caller must hold the store's mutex.
KeyHandle* Find(Store& store, HKEY key) {
    auto* handle = reinterpret_cast<KeyHandle*>(key);
    return store.keys.contains(handle) ? handle : nullptr;
}

// Reads the file whole and parses it. A missing file counts as an empty registry; any other
// failure returns a code and leaves contents as it was.
LONG ReadFile(const QByteArray& path, registry_file::Contents* contents) {
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            contents->clear();
            return ERROR_SUCCESS;  // first run
        }
        return CodeForErrno(errno);
    }
    QByteArray text;
    std::array<char, 16384> chunk{};
    for (;;) {
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // close may overwrite errno, so the error of the read is saved first.
            const int error = errno;
            close(fd);
            return CodeForErrno(error);
        }
        if (got == 0) {
            break;
        }
        text.append(chunk.data(), got);
    }
    close(fd);
    // A damaged file is left as it is for the user to look at; nothing overwrites it.
    return registry_file::Read(text, contents) ? ERROR_SUCCESS : ERROR_FILE_CORRUPT;
}

// The names mkostemp gives the file's temporaries: the template with a letter or digit for each X.
bool IsTemporaryName(QByteArrayView name, QByteArrayView fileName) {
    // With a file named registry, registry.aB3xY9 passes, while registry.lock already fails on
    // length: 5 extra characters against the template's 7.
    if (!name.startsWith(fileName) ||
        name.size() - fileName.size() != static_cast<qsizetype>(kTemporaryTemplate.size())) {
        return false;
    }
    return std::equal(kTemporaryTemplate.begin(), kTemporaryTemplate.end(),
                      name.begin() + fileName.size(), [](char pattern, char c) {
                          const bool random = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                                              (c >= 'A' && c <= 'Z');
                          return pattern == 'X' ? random : c == pattern;
                      });
}

// A regular file that is empty or starts like a registry file of any version: what a save
// leaves when it is killed before its rename.
bool HoldsRegistryText(int folderFd, const char* name) {
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO without a writer from
    // stalling the open. What is not a regular file is then dropped by the fstat test.
    const int fd = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    std::array<char, kHeaderStart.size()> start{};
    // Stays -1, which fails the final test, unless a regular file was really read.
    ssize_t got = -1;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        got = read(fd, start.data(), start.size());
    }
    close(fd);
    // The test runs from the constant to the data: the bytes read must be a prefix of
    // kHeaderStart. So an empty file passes, and so does a header cut after ten bytes, but one
    // differing byte fails.
    return got >= 0 &&
           kHeaderStart.starts_with(std::string_view(start.data(), static_cast<std::size_t>(got)));
}

// A save killed between mkostemp and rename leaves its temporary behind, a full copy of the
// values. Called under the lock: every save holds it from before mkostemp to after the rename,
// so no temporary found now belongs to a save in progress. Best effort: a leftover that cannot be
// removed now is tried again at the next open.
void RemoveStaleTemporaries(const QByteArray& filePath) {
    // A slash is always found, since GetRegistryFilePath puts a folder before the file name.
    const qsizetype slash = filePath.lastIndexOf('/');
    const QByteArray folder = filePath.left(slash);
    const QByteArrayView fileName = QByteArrayView(filePath).sliced(slash + 1);
    DIR* dir = opendir(folder.constData());
    if (dir == nullptr) {
        return;
    }
    // This descriptor belongs to dir and goes with closedir, so it must not be closed separately.
    // openat and unlinkat resolve names against it, which ties them to the very folder being
    // listed.
    const int folderFd = dirfd(dir);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the stream is this call's own.
    while (const dirent* entry = readdir(dir)) {
        const char* name = &entry->d_name[0];
        if (IsTemporaryName(name, fileName) && HoldsRegistryText(folderFd, name)) {
            unlinkat(folderFd, name, 0);
        }
    }
    closedir(dir);
}

// write may take fewer bytes than it is offered, so each round goes on from where the last one
// stopped. A call interrupted by a signal is simply repeated.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Temporary file, fsync, rename, fsync of the folder.
LONG Commit(const QByteArray& path, const registry_file::Contents& contents) {
    // mkostemp writes the chosen name into this buffer, so it must be a copy and not the path
    // itself. Being beside the target, the temporary is on the same file system, which rename
    // needs to replace the file in one step.
    QByteArray temporary = QByteArray(path).append(kTemporaryTemplate);
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        return CodeForErrno(errno);
    }
    // The bytes must reach the disk before the rename. In the other order a crash could leave the
    // registry's name on a file whose content never arrived.
    if (!WriteAll(fd, registry_file::Format(contents)) || fsync(fd) != 0) {
        const int error = errno;
        close(fd);
        unlink(temporary.constData());
        return CodeForErrno(error);
    }
    close(fd);
    if (rename(temporary.constData(), path.constData()) != 0) {
        const int error = errno;
        unlink(temporary.constData());
        return CodeForErrno(error);
    }
    const QByteArray folder = path.left(path.lastIndexOf('/'));
    // The new name is an entry in the folder, so the folder is synced as well. A failure here is
    // not reported, because the new file is already in place.
    const int folderFd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return ERROR_SUCCESS;
}

// Does nothing when no lock is held. The lock file stays on disk: if it were removed, a process
// waiting on the old file and one that creates a new file could both believe they hold the lock.
void ReleaseLock(Store& store) {
    if (store.lockFd >= 0) {
        flock(store.lockFd, LOCK_UN);
        close(store.lockFd);
        store.lockFd = -1;
    }
}

// Takes the file lock and reads the file, for the first key opened.
LONG OpenFile(Store& store) {
    const QByteArray filePath = GetRegistryFilePath().toLocal8Bit();
    const QByteArray folder = filePath.left(filePath.lastIndexOf('/'));
    // mkpath makes only the parents; the last folder is left to mkdir below, which gives it
    // kFolderMode. For /home/u/.config/PocketKestro-C/registry, mkpath gets /home/u/.config.
    if (!QDir().mkpath(QString::fromLocal8Bit(folder.left(folder.lastIndexOf('/'))))) {
        return ERROR_PATH_NOT_FOUND;
    }
    if (mkdir(folder.constData(), kFolderMode) != 0 && errno != EEXIST) {
        return CodeForErrno(errno);
    }
    // The lock is on a file of its own because Commit replaces the registry file by rename. A lock
    // on the registry file would stay with the replaced one, and the next process would lock
    // another file.
    const QByteArray lockPath = filePath + ".lock";
    const int fd = open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        return CodeForErrno(errno);
    }
    // Waits without limit while another process holds the lock. The store's mutex is held
    // meanwhile, so other registry calls in this process wait too.
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int error = errno;
            close(fd);
            return CodeForErrno(error);
        }
    }
    store.lockFd = fd;
    // Check that the folder takes new files before anything relies on writing.
    if (access(folder.constData(), W_OK) != 0) {
        const int error = errno;
        ReleaseLock(store);
        return CodeForErrno(error);
    }
    // Read only once the lock is held, so that the copy includes the last save of any other
    // instance.
    const LONG result = ReadFile(filePath, &store.contents);
    if (result != ERROR_SUCCESS) {
        ReleaseLock(store);
        return result;
    }
    // Only beside a file that reads: when it does not, a whole temporary may be the best copy
    // left of the values.
    RemoveStaleTemporaries(filePath);
    store.filePath = filePath;
    store.dirty = false;
    return ERROR_SUCCESS;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Unlike QString::fromUtf8, keeps a leading U+FEFF, so that every name reads back as written.
QString DecodeName(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

// A quoted name with \\, \" and \n escapes, starting after the opening quote.
bool ParseQuoted(const QByteArray& line, qsizetype* position, QByteArray* out) {
    // Moves position just past the closing quote on success and leaves it alone on failure, when
    // out may already hold part of the name. The bytes a\"b" give the name a"b.
    qsizetype i = *position;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '"') {
            *position = i + 1;
            return true;
        }
        if (c == '\\') {
            // A backslash that ends the line has nothing to escape, so the name is malformed.
            if (i + 1 >= line.size()) {
                return false;
            }
            const char escaped = line[i + 1];
            if (escaped == 'n') {
                out->append('\n');
            } else if (escaped == '\\' || escaped == '"') {
                out->append(escaped);
            } else {
                return false;
            }
            i += 2;
            continue;
        }
        out->append(c);
        ++i;
    }
    return false;
}

// The reverse of ParseQuoted. Newlines must be escaped because Parse splits the text into lines
// before it looks at quotes. Going byte by byte is enough: in UTF-8 no byte of a multi-byte
// character equals a quote, a backslash or a newline.
QByteArray Quote(const QString& text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == '"') {
            out.append('\\').append(c);
        } else if (c == '\n') {
            out.append("\\n");
        } else {
            out.append(c);
        }
    }
    return out.append('"');
}

}  // namespace

namespace registry_file {

bool Read(const QByteArray& text, Contents* contents) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == '\n') {
        --end;
    }
    // The last line starts one past the newline before it; with a single line lastIndexOf gives -1
    // and start becomes 0. Empty text needs its own case, because a search position of -1 means
    // the last byte to Qt.
    const qsizetype start = end > 0 ? text.lastIndexOf('\n', end - 1) + 1 : 0;
    const bool whole = QByteArrayView(text).sliced(start, end - start) == kEndMarker;
    return (whole || text.startsWith(kFormerHeader)) && Parse(text, contents);
}

// Goes line by line, remembering the key whose section it is in, and gives up at the first line it
// cannot read. The result is built in parsed and moved out at the very end, so a failure leaves
// the caller's contents untouched.
bool Parse(const QByteArray& text, Contents* contents) {
    Contents parsed;
    std::map<QString, Value>* current = nullptr;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith(';')) {
            continue;
        }
        if (line.startsWith('[')) {
            if (!line.endsWith(']') || line.size() < 2) {
                return false;
            }
            // The key is created even when no value follows, so an empty key survives a save. A
            // path that appears twice goes on filling the same map. Adding keys to a std::map does
            // not move the others.
            current = &parsed[DecodeName(line.mid(1, line.size() - 2))];
            continue;
        }
        // A value before the first key line belongs nowhere, so it fails the whole text.
        if (current == nullptr || !line.startsWith('"')) {
            return false;
        }
        qsizetype position = 1;
        QByteArray name;
        // In "Port"=4:2a000000 the name takes position from 1 to 6, where the equals sign must be.
        // The type is then 4, and the eight digits after the colon make four bytes.
        if (!ParseQuoted(line, &position, &name) || position >= line.size() ||
            line[position] != '=') {
            return false;
        }
        ++position;
        const qsizetype colon = line.indexOf(':', position);
        // The type needs at least one digit and at most ten, the length of 4294967295, the largest
        // DWORD. Ten-digit numbers above that are caught by the range test below.
        if (colon <= position || colon - position > 10) {
            return false;
        }
        bool numberOk = false;
        const qulonglong type = line.mid(position, colon - position).toULongLong(&numberOk);
        if (!numberOk || type > 0xFFFFFFFFULL) {
            return false;
        }
        const QByteArray hex = line.mid(colon + 1);
        // Two digits make one byte, so an odd count is malformed. No digits at all is a valid,
        // empty value.
        if (hex.size() % 2 != 0) {
            return false;
        }
        // Built anew for each line; when a name occurs twice in a key, the later line wins.
        Value value;
        value.type = static_cast<DWORD>(type);
        value.bytes.reserve(hex.size() / 2);
        for (qsizetype i = 0; i < hex.size(); i += 2) {
            const int high = HexDigit(hex[i]);
            const int low = HexDigit(hex[i + 1]);
            if (high < 0 || low < 0) {
                return false;
            }
            // For the digits 2a this is 2 * 16 + 10 = 42.
            value.bytes.append(static_cast<char>(high * 16 + low));
        }
        (*current)[DecodeName(name)] = value;
    }
    *contents = std::move(parsed);
    return true;
}

// The maps are sorted, so equal contents give equal bytes. Paths are written without escapes,
// which works because RegCreateKeyEx refuses the characters that would break a key line.
QByteArray Format(const Contents& contents) {
    QByteArray out(kHeader.data(), static_cast<qsizetype>(kHeader.size()));
    for (const auto& [path, values] : contents) {
        out.append('[').append(path.toUtf8()).append("]\n");
        for (const auto& [name, value] : values) {
            out.append(Quote(name))
                .append('=')
                .append(QByteArray::number(value.type))
                .append(':')
                .append(value.bytes.toHex())
                .append('\n');
        }
    }
    return out.append(kEndMarker).append('\n');
}

}  // namespace registry_file

// A relative XDG_CONFIG_HOME is passed over like an empty one, as the XDG base directory rules
// ask.
CString GetRegistryFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
    }
    return base + QLatin1Char('/') + QLatin1String(kFolderName) + QLatin1Char('/') +
           QLatin1String(kFileName);
}

// Takes HKEY_LOCAL_MACHINE as the only root. A newline or closing bracket in subKey is refused,
// since the path stands unescaped between brackets on one line of the file.
LONG RegCreateKeyEx(HKEY root, const CString& subKey, HKEY* result) {
    if (result == nullptr || root != HKEY_LOCAL_MACHINE || subKey.isEmpty() ||
        subKey.contains(QLatin1Char('\n')) || subKey.contains(QLatin1Char(']'))) {
        return ERROR_INVALID_PARAMETER;
    }
    Store& store = TheStore();
    const std::scoped_lock lock(store.mutex);
    // No open key means nothing is loaded, so this call must lock and read the file. When that
    // fails no handle is made, and the next call starts over.
    if (store.keys.empty()) {
        const LONG opened = OpenFile(store);
        if (opened != ERROR_SUCCESS) {
            return opened;
        }
    }
    const QString path = QStringLiteral("HKEY_LOCAL_MACHINE\\") + subKey;
    // Only a key that is really new marks the store as changed; otherwise opening a key just to
    // read it would rewrite the file at the close.
    if (!store.contents.contains(path)) {
        store.contents[path];
        store.dirty = true;
    }
    auto handle = std::make_unique<KeyHandle>();
    handle->path = path;
    *result = reinterpret_cast<HKEY>(handle.get());
    store.keys.insert(handle.release());
    return ERROR_SUCCESS;
}

// While other keys are open, only the handle goes. The last close saves first and unlocks
// afterwards, so that the next process to get the lock finds the finished file.
LONG RegCloseKey(HKEY key) {
    Store& store = TheStore();
    const std::scoped_lock lock(store.mutex);
    KeyHandle* handle = Find(store, key);
    if (handle == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    store.keys.erase(handle);
    delete handle;
    if (!store.keys.empty()) {
        return ERROR_SUCCESS;
    }
    LONG result = ERROR_SUCCESS;
    if (store.dirty) {
        result = Commit(store.filePath, store.contents);
        store.dirty = false;
    }
    // Dropped because other processes may change the file once the lock is gone; the next open
    // reads it afresh.
    store.contents.clear();
    ReleaseLock(store);
    return result;
}

// Stores the bytes exactly as given, without checking them against type, so a string's terminator
// is kept only if size counts it. Null data with size 0 stores an empty value. An older value of
// that name is replaced, type included.
LONG RegSetValueEx(HKEY key, const CString& name, DWORD type, const void* data, DWORD size) {
    Store& store = TheStore();
    const std::scoped_lock lock(store.mutex);
    const KeyHandle* handle = Find(store, key);
    if (handle == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    if (data == nullptr && size != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    registry_file::Value value;
    value.type = type;
    value.bytes = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(size));
    store.contents[handle->path][name] = value;
    store.dirty = true;
    return ERROR_SUCCESS;
}

// On entry *size is the room in data, on return the value's length. For a 4-byte value and *size
// 2, the call sets *size to 4 and returns ERROR_MORE_DATA, so the caller can come back with enough
// room. The type is filled in even then.
LONG RegQueryValueEx(HKEY key, const CString& name, DWORD* type, void* data, DWORD* size) {
    Store& store = TheStore();
    const std::scoped_lock lock(store.mutex);
    const KeyHandle* handle = Find(store, key);
    if (handle == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    // Adds nothing here: RegCreateKeyEx entered the path, and keys are not removed while a handle
    // is open.
    const auto& values = store.contents[handle->path];
    const auto found = values.find(name);
    if (found == values.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    const registry_file::Value& value = found->second;
    if (type != nullptr) {
        *type = value.type;
    }
    const auto length = static_cast<DWORD>(value.bytes.size());
    if (data != nullptr) {
        // Without size the room in the buffer is unknown, so nothing may be copied.
        if (size == nullptr) {
            return ERROR_INVALID_PARAMETER;
        }
        if (*size < length) {
            *size = length;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, value.bytes.constData(), length);
    }
    if (size != nullptr) {
        *size = length;
    }
    return ERROR_SUCCESS;
}

// Removes the value from the copy in memory; the key stays, even when this was its last value. A
// name that is not there leaves the store unchanged and needs no save.
LONG RegDeleteValue(HKEY key, const CString& name) {
    Store& store = TheStore();
    const std::scoped_lock lock(store.mutex);
    const KeyHandle* handle = Find(store, key);
    if (handle == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    if (store.contents[handle->path].erase(name) == 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    store.dirty = true;
    return ERROR_SUCCESS;
}
