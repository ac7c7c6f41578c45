#include "platform/posix/smb_share.h"

#include <fcntl.h>
#include <libsmbclient.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/library.h"

namespace uledger {
namespace {

// An authentication file is a few lines; anything longer is not one.
constexpr std::size_t kMaxAuthFileSize = 4096;
// Large reads let the library keep several requests in flight.
constexpr std::size_t kCopyBlockSize = 1 << 20;
// A file name of the share, or a path in it, is never longer.
constexpr std::size_t kMaxUrlPart = 4096;

// explicit_bzero is used because a plain memset of memory that is not read again may be optimized
// away, which would leave the password in place.
void WipeBytes(void* bytes, std::size_t size) {
    ::explicit_bzero(bytes, size);
}

// A buffer of the file's bytes that is wiped however the reading ends.
struct WipedBuffer {
    // The reading loop fills at most kMaxAuthFileSize bytes, so the last byte stays zero.
    char Bytes[kMaxAuthFileSize + 1] = {};
    ~WipedBuffer() { WipeBytes(Bytes, sizeof Bytes); }
};

// Owns one descriptor and closes it on every return path. A negative value from a failed open is
// held without being closed, so the caller can test Get() first. Copying is deleted because two
// owners would close the same number twice.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

// The carriage return is dropped at the end only, which lets a file with Windows line ends be
// read. Since values pass through here too, a password cannot begin or end with a space or tab.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// One "key = value" line into the credentials; other keys are passed over.
bool TakeAuthLine(std::string_view line, SmbCredentials& credentials, std::string& problem) {
    line = Trimmed(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') {
        return true;
    }
    // The first equals sign splits the line, so a value may hold more of them: "password = a=b"
    // gives the key "password" and the value "a=b". A line without one is passed over, not
    // reported.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return true;
    }
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    // Keys match in lower case only. A key that occurs twice keeps its last value, because Assign
    // replaces what was there.
    SecretText* target = nullptr;
    if (key == "username") {
        target = &credentials.User;
    } else if (key == "password") {
        target = &credentials.Password;
    } else if (key == "domain") {
        target = &credentials.Domain;
    } else {
        return true;
    }
    if (!target->Assign(value)) {
        // The message names the key and never the value, so no secret gets into an error text.
        problem = "its " + std::string(key) + " is too long";
        return false;
    }
    return true;
}

// libsmbclient, bound when the first computer is read: it brings a hundred
// Samba libraries, which every other run of the program would otherwise map
// and relocate when it starts (some 15 MB and tens of milliseconds).
struct SmbClientFunctions {
    // Each type is taken from the library's header, so a call through the pointer is checked like
    // a direct call. decltype does not use the function itself, so these lines create no link-time
    // need for the library.
    decltype(&::smbc_getOptionUserData) GetOptionUserData = nullptr;
    decltype(&::smbc_free_context) FreeContext = nullptr;
    decltype(&::smbc_new_context) NewContext = nullptr;
    decltype(&::smbc_setDebug) SetDebug = nullptr;
    decltype(&::smbc_setLogCallback) SetLogCallback = nullptr;
    decltype(&::smbc_setTimeout) SetTimeout = nullptr;
    decltype(&::smbc_setPort) SetPort = nullptr;
    decltype(&::smbc_setOptionUserData) SetOptionUserData = nullptr;
    decltype(&::smbc_setFunctionAuthDataWithContext) SetFunctionAuthDataWithContext = nullptr;
    decltype(&::smbc_setOptionNoAutoAnonymousLogin) SetOptionNoAutoAnonymousLogin = nullptr;
    decltype(&::smbc_setOptionUseKerberos) SetOptionUseKerberos = nullptr;
    decltype(&::smbc_setOptionFallbackAfterKerberos) SetOptionFallbackAfterKerberos = nullptr;
    decltype(&::smbc_setOptionUseCCache) SetOptionUseCCache = nullptr;
    decltype(&::smbc_init_context) InitContext = nullptr;
    decltype(&::smbc_urlencode) Urlencode = nullptr;
    decltype(&::smbc_getFunctionOpendir) GetFunctionOpendir = nullptr;
    decltype(&::smbc_getFunctionReaddir) GetFunctionReaddir = nullptr;
    decltype(&::smbc_getFunctionClosedir) GetFunctionClosedir = nullptr;
    decltype(&::smbc_getFunctionStat) GetFunctionStat = nullptr;
    decltype(&::smbc_getFunctionOpen) GetFunctionOpen = nullptr;
    decltype(&::smbc_getFunctionClose) GetFunctionClose = nullptr;
    decltype(&::smbc_getFunctionFstat) GetFunctionFstat = nullptr;
    decltype(&::smbc_getFunctionRead) GetFunctionRead = nullptr;
};

// Stops at the first name that cannot be bound and returns false, so true means that all the
// pointers are set. A function added to the struct needs its line here as well, or its pointer
// stays null.
bool BindSmbClientFunctions(const SystemLibrary& library, SmbClientFunctions& functions) {
    return library.Bind("smbc_getOptionUserData", functions.GetOptionUserData) &&
           library.Bind("smbc_free_context", functions.FreeContext) &&
           library.Bind("smbc_new_context", functions.NewContext) &&
           library.Bind("smbc_setDebug", functions.SetDebug) &&
           library.Bind("smbc_setLogCallback", functions.SetLogCallback) &&
           library.Bind("smbc_setTimeout", functions.SetTimeout) &&
           library.Bind("smbc_setPort", functions.SetPort) &&
           library.Bind("smbc_setOptionUserData", functions.SetOptionUserData) &&
           library.Bind("smbc_setFunctionAuthDataWithContext",
                        functions.SetFunctionAuthDataWithContext) &&
           library.Bind("smbc_setOptionNoAutoAnonymousLogin",
                        functions.SetOptionNoAutoAnonymousLogin) &&
           library.Bind("smbc_setOptionUseKerberos", functions.SetOptionUseKerberos) &&
           library.Bind("smbc_setOptionFallbackAfterKerberos",
                        functions.SetOptionFallbackAfterKerberos) &&
           library.Bind("smbc_setOptionUseCCache", functions.SetOptionUseCCache) &&
           library.Bind("smbc_init_context", functions.InitContext) &&
           library.Bind("smbc_urlencode", functions.Urlencode) &&
           library.Bind("smbc_getFunctionOpendir", functions.GetFunctionOpendir) &&
           library.Bind("smbc_getFunctionReaddir", functions.GetFunctionReaddir) &&
           library.Bind("smbc_getFunctionClosedir", functions.GetFunctionClosedir) &&
           library.Bind("smbc_getFunctionStat", functions.GetFunctionStat) &&
           library.Bind("smbc_getFunctionOpen", functions.GetFunctionOpen) &&
           library.Bind("smbc_getFunctionClose", functions.GetFunctionClose) &&
           library.Bind("smbc_getFunctionFstat", functions.GetFunctionFstat) &&
           library.Bind("smbc_getFunctionRead", functions.GetFunctionRead);
}

// The library's functions; null when it is not installed.
const SmbClientFunctions* LoadSmbClient() {
    return BindLibraryOnce<SmbClientFunctions>(u"libsmbclient.so.0", BindSmbClientFunctions);
}

// Only called once LoadSmbClient has given the functions.
const SmbClientFunctions& Smb() {
    return *LoadSmbClient();
}

// The library's own messages could show a user name; none reaches the user.
void DropLibraryMessage(void*, int, const char*) {}

// The library calls this when it needs a login. It finds the credentials through the context's
// user data, which the SmbShare constructor sets, and copies them into the library's own
// fixed-size buffers.
void GiveCredentials(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroupSize,
                     char* user, int userSize, char* password, int passwordSize) {
    const auto* credentials = static_cast<const SmbCredentials*>(Smb().GetOptionUserData(context));
    if (credentials == nullptr) {
        return;
    }
    const auto give = [](const SecretText& text, char* buffer, int size) {
        if (size <= 0) {
            return;
        }
        const std::size_t room = static_cast<std::size_t>(size);
        // strncpy writes no terminator when the text fills the room, so the last byte is set by
        // hand. With a size of 4, "alice" becomes "ali" and a zero. A size of 0 or less returned
        // earlier, since room - 1 would wrap around.
        std::strncpy(buffer, text.CString(), room - 1);
        buffer[room - 1] = '\0';
    };
    // Without a domain the workgroup buffer is left as the library filled it. User and password
    // are written even when empty.
    if (!credentials->Domain.Empty()) {
        give(credentials->Domain, workgroup, workgroupSize);
    }
    give(credentials->User, user, userSize);
    give(credentials->Password, password, passwordSize);
}

bool IsAllowedInHost(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
        return false;
    }
    return std::string_view("/\\@;?#%:[]").find(c) == std::string_view::npos;
}

}  // namespace

// Wiping comes first, so nothing of a longer old secret remains behind a shorter new one, and a
// text that is refused leaves the object empty. A text of exactly kCapacity bytes is already too
// long.
bool SecretText::Assign(std::string_view text) {
    Wipe();
    if (text.size() >= kCapacity) {
        return false;
    }
    std::memcpy(bytes_, text.data(), text.size());
    length_ = text.size();
    return true;
}

void SecretText::Wipe() {
    WipeBytes(bytes_, sizeof bytes_);
    length_ = 0;
}

// Returns false with the reason in problem. The credentials may then already hold values from
// lines read before the failure.
bool ReadSmbAuthFile(const std::string& path, SmbCredentials& credentials, std::string& problem) {
    // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer. The checks below
    // use the open descriptor, not the path, so they concern the very file that is read.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.Get() < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat status = {};
    if (::fstat(file.Get(), &status) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = "it is not a regular file";
        return false;
    }
    // As ssh refuses a key that others can read: the password would not be
    // the user's secret.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        problem =
            std::string("others can read it (mode ") + mode + "); make it private with chmod 600";
        return false;
    }
    if (static_cast<std::uint64_t>(status.st_size) > kMaxAuthFileSize) {
        problem = "it is too large for an authentication file";
        return false;
    }
    WipedBuffer buffer;
    std::size_t filled = 0;
    // A read may give fewer bytes than asked, so it is repeated until the end of the file. The
    // bound holds even if the file has grown since its size was checked.
    while (filled < kMaxAuthFileSize) {
        const ssize_t got = ::read(file.Get(), buffer.Bytes + filled, kMaxAuthFileSize - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            problem = std::strerror(errno);
            return false;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    const std::string_view text(buffer.Bytes, filled);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (!TakeAuthLine(text.substr(start, end - start), credentials, problem)) {
            return false;
        }
        // Steps over the line break. A last line without one had end set to the text's size, so
        // start goes past it and the loop ends.
        start = end + 1;
    }
    if (credentials.User.Empty()) {
        problem = "it names no user (a line \"username = NAME\")";
        return false;
    }
    return true;
}

// Tells only whether a ticket cache seems to be there; its content is not read, so an expired
// ticket also gives true.
bool HasKerberosTicket() {
    const char* named = std::getenv("KRB5CCNAME");
    std::string file;
    if (named != nullptr && *named != '\0') {
        const std::string_view name(named);
        if (!name.starts_with("FILE:") && name.find(':') != std::string_view::npos) {
            // A cache kept elsewhere (a keyring, a service): the library finds it.
            return true;
        }
        // "FILE:/tmp/cc" and plain "/tmp/cc" both name the file /tmp/cc. Without the variable, the
        // usual per-user file in /tmp is tried.
        file = name.starts_with("FILE:") ? std::string(name.substr(5)) : std::string(name);
    } else {
        file = "/tmp/krb5cc_" + std::to_string(::getuid());
    }
    struct stat status = {};
    return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Splits a name such as "\\SERVER:4450" into the host SERVER and the port 4450. Port 0 stands for
// no port given. The host is written only on success, but port is changed even when the name is
// refused.
bool ParseComputerName(std::string_view computer, std::string& host, std::uint16_t& port) {
    while (computer.starts_with('\\')) {
        computer.remove_prefix(1);
    }
    port = 0;
    // The last colon starts the port. An IPv6 address is refused: "fe80::1" is cut into port 1 and
    // "fe80:", whose remaining colon is not allowed in a host.
    const std::size_t colon = computer.rfind(':');
    if (colon != std::string_view::npos) {
        const std::string_view digits = computer.substr(colon + 1);
        // Five digits at most keep the sum below from overflowing; 99999 still fits and is then
        // refused by the range test.
        if (digits.empty() || digits.size() > 5) {
            return false;
        }
        unsigned value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value == 0 || value > 65535) {
            return false;
        }
        port = static_cast<std::uint16_t>(value);
        computer = computer.substr(0, colon);
    }
    if (computer.empty() || computer.size() > 255) {
        return false;
    }
    for (const char c : computer) {
        if (!IsAllowedInHost(c)) {
            return false;
        }
    }
    host.assign(computer);
    return true;
}

// Owns the library context. Handle is set only after the whole setup has succeeded, so a null
// Handle means that OpenError holds the reason. ENOMEM stands unless the constructor puts another
// code there.
struct SmbShare::Context {
    SMBCCTX* Handle = nullptr;
    // Why there is no handle.
    int OpenError = ENOMEM;
    ~Context() {
        if (Handle != nullptr) {
            // A handle exists only if the library was loaded, so Smb() is valid here. The 1 asks
            // the library to shut the context down even if files or connections are still in use.
            Smb().FreeContext(Handle, 1);
        }
    }
};

SmbShare::SmbShare(const std::string& host, std::uint16_t port, std::string share,
                   const SmbCredentials& credentials, int timeoutSeconds)
    : context_(std::make_unique<Context>()) {
    // The port is not part of the URL; it is set on the context below.
    base_ = "smb://" + host + "/" + share + "/";
    if (LoadSmbClient() == nullptr) {
        context_->OpenError = ELIBACC;
        return;
    }
    // The constructor does not throw for a failed setup: it returns early and leaves Handle null.
    // The options, the login callback and its user data are all set before InitContext, which
    // makes the context ready for use.
    SMBCCTX* handle = Smb().NewContext();
    if (handle == nullptr) {
        return;
    }
    Smb().SetDebug(handle, 0);
    Smb().SetLogCallback(handle, nullptr, DropLibraryMessage);
    // The library counts in milliseconds: 30 seconds become 30000.
    Smb().SetTimeout(handle, timeoutSeconds * 1000);
    if (port != 0) {
        Smb().SetPort(handle, port);
    }
    // Only the address is stored, and GiveCredentials reads through it whenever the library asks
    // for a login. The cast is needed for the library's untyped pointer; the callback takes it
    // back as const.
    Smb().SetOptionUserData(handle, const_cast<SmbCredentials*>(&credentials));
    Smb().SetFunctionAuthDataWithContext(handle, GiveCredentials);
    // A refused login is an answer, not a cue to try as a guest.
    Smb().SetOptionNoAutoAnonymousLogin(handle, 1);
    // Kerberos and password login exclude each other: with Kerberos on, the ticket cache is used
    // and the fallback is off, so a failed ticket does not lead to a password attempt.
    Smb().SetOptionUseKerberos(handle, credentials.Kerberos ? 1 : 0);
    Smb().SetOptionFallbackAfterKerberos(handle, credentials.Kerberos ? 0 : 1);
    Smb().SetOptionUseCCache(handle, credentials.Kerberos ? 1 : 0);
    if (Smb().InitContext(handle) == nullptr) {
        // The handle has not been given to context_ yet, so it must be freed here.
        Smb().FreeContext(handle, 0);
        return;
    }
    context_->Handle = handle;
}

SmbShare::~SmbShare() = default;

// Needs the loaded library for the escaping, so callers check Handle first. An empty path gives
// the share's own URL.
std::string SmbShare::Url(std::string_view path) const {
    std::string url = base_;
    // Each part of the path is escaped, so that a name's "%" or "?" stays a name.
    std::size_t start = 0;
    // The test includes path.size(), so the empty part after a final slash also gets its turn and
    // adds nothing. The slashes are added back unescaped, since they separate folders.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        std::string part(path.substr(start, end - start));
        // Escaping turns a byte into at most three, plus one for the terminator. "100%.evtx" has 9
        // bytes, so it gets 28 and becomes "100%25.evtx", which c_str() then takes without the
        // unused zeros.
        std::string escaped(part.size() * 3 + 1, '\0');
        Smb().Urlencode(escaped.data(), part.data(), static_cast<int>(escaped.size()));
        url += escaped.c_str();
        if (end < path.size()) {
            url += '/';
        }
        start = end + 1;
    }
    return url;
}

// Gives the names of plain files only, without their folder; subfolders and other entries are
// skipped. The list is emptied first, so a failure leaves it empty.
bool SmbShare::ListFiles(std::string_view folder, std::vector<std::string>& names, int& error) {
    names.clear();
    if (context_->Handle == nullptr) {
        error = context_->OpenError;
        return false;
    }
    SMBCCTX* handle = context_->Handle;
    const std::string url = Url(folder);
    // The library hands out its operations as function pointers kept in the context, hence the
    // double call: the first gets the function, the second runs it.
    SMBCFILE* directory = Smb().GetFunctionOpendir(handle)(handle, url.c_str());
    if (directory == nullptr) {
        error = errno;
        return false;
    }
    // A folder of event logs holds some hundreds of files at most.
    constexpr std::size_t kMaxEntries = 100000;
    std::size_t seen = 0;
    // Entries of every type count towards the limit, so the loop ends even if the server keeps
    // sending some. What was gathered up to then is returned.
    while (const smbc_dirent* entry = Smb().GetFunctionReaddir(handle)(handle, directory)) {
        if (++seen > kMaxEntries) {
            break;
        }
        if (entry->smbc_type == SMBC_FILE) {
            names.emplace_back(entry->name, ::strnlen(entry->name, kMaxUrlPart));
        }
    }
    Smb().GetFunctionClosedir(handle)(handle, directory);
    return true;
}

// False covers both a missing file and a failed request; error tells them apart. A folder of that
// name is reported as ENOENT, like a missing file.
bool SmbShare::FileExists(std::string_view path, int& error) {
    if (context_->Handle == nullptr) {
        error = context_->OpenError;
        return false;
    }
    struct stat status = {};
    const std::string url = Url(path);
    if (Smb().GetFunctionStat(context_->Handle)(context_->Handle, url.c_str(), &status) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = ENOENT;
        return false;
    }
    return true;
}

// Copies into a local file that must not exist yet. After a failure during copying, the part
// already written stays at localPath.
bool SmbShare::CopyFile(std::string_view path, const std::string& localPath, std::uint64_t maxBytes,
                        const std::function<void()>& progress, int& error) {
    if (context_->Handle == nullptr) {
        error = context_->OpenError;
        return false;
    }
    SMBCCTX* handle = context_->Handle;
    const std::string url = Url(path);
    SMBCFILE* remote = Smb().GetFunctionOpen(handle)(handle, url.c_str(), O_RDONLY, 0);
    if (remote == nullptr) {
        error = errno;
        return false;
    }
    // The remote file has no owning object, so each return after this point must call closeRemote.
    // Where an error is reported, errno is saved before that call, which could change it.
    const auto closeRemote = [&] { Smb().GetFunctionClose(handle)(handle, remote); };
    struct stat status = {};
    if (Smb().GetFunctionFstat(handle)(handle, remote, &status) != 0) {
        error = errno;
        closeRemote();
        return false;
    }
    // Refused before the local file is created, so a file known to be too large leaves nothing
    // behind.
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        error = EFBIG;
        closeRemote();
        return false;
    }
    // O_EXCL makes an existing file or link an error instead of overwriting it, and mode 0600
    // keeps the copied log private to the user.
    const FileDescriptor local(
        ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (local.Get() < 0) {
        error = errno;
        closeRemote();
        return false;
    }
    std::vector<char> block(kCopyBlockSize);
    std::uint64_t copied = 0;
    bool ok = true;
    while (ok) {
        const ssize_t got =
            Smb().GetFunctionRead(handle)(handle, remote, block.data(), kCopyBlockSize);
        if (got < 0) {
            error = errno;
            ok = false;
            break;
        }
        // Called after each successful read, including the last one that gives 0 bytes, so even an
        // empty file reports once.
        progress();
        if (got == 0) {
            break;
        }
        copied += static_cast<std::uint64_t>(got);
        // A file that grows while it is copied is still bounded.
        if (copied > maxBytes) {
            error = EFBIG;
            ok = false;
            break;
        }
        std::size_t written = 0;
        // A write may take only part of the block, so the rest is offered again from where it
        // stopped. An error sets ok to false, which also ends the outer loop.
        while (written < static_cast<std::size_t>(got)) {
            const ssize_t put = ::write(local.Get(), block.data() + written,
                                        static_cast<std::size_t>(got) - written);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put < 0) {
                error = errno;
                ok = false;
                break;
            }
            written += static_cast<std::size_t>(put);
        }
    }
    closeRemote();
    return ok;
}

// Some codes carry a meaning given to them in this code: ELIBACC is set when the library cannot be
// loaded, and EFBIG when a file exceeds the caller's limit. Other codes without a case get the
// system's own text.
std::string SmbErrorText(int error, int timeoutSeconds) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "the login was refused or access is denied (is the user name and password "
                   "right, and an administrator's?)";
        case ETIMEDOUT:
            return "no answer within " + std::to_string(timeoutSeconds) + " seconds";
        case ECONNREFUSED:
            return "nothing answers there (connection refused)";
        case EFBIG:
            return "a log file is larger than the program copies";
        case ELIBACC:
            return "libsmbclient.so.0, which reads remote computers, is not installed";
        default:
            return std::strerror(error);
    }
}

// For measuring spans of time: this clock does not jump when the date is set, and its value is no
// time of day. 12 s and 345678901 ns give 12345.
std::int64_t MonotonicMilliseconds() {
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace uledger
