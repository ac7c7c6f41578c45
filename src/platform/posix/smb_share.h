// A Windows computer's administrative share read over SMB (libsmbclient),
// and the credentials it is read with: an authentication file in the format
// of "smbclient -A", or the user's Kerberos ticket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace uledger {

// Text that is wiped from memory when it goes or is replaced: a password, a
// user name. Never copied.
class SecretText {
  public:
    static constexpr std::size_t kCapacity = 256;

    SecretText() = default;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { Wipe(); }

    // False (and empty) when text does not fit.
    bool Assign(std::string_view text);
    void Wipe();
    const char* CString() const { return bytes_; }
    bool Empty() const { return length_ == 0; }

  private:
    char bytes_[kCapacity] = {};
    std::size_t length_ = 0;
};

struct SmbCredentials {
    SecretText User;
    SecretText Password;
    SecretText Domain;
    // No file was given: the user's Kerberos ticket logs in.
    bool Kerberos = false;
};

// Reads an authentication file ("username = u", "password = p", "domain =
// d", one a line). A file that the group or others may read, or that is no
// regular file, is refused; problem says why, never what the file holds.
// The file's bytes are wiped once read.
bool ReadSmbAuthFile(const std::string& path, SmbCredentials& credentials, std::string& problem);

// The user has a Kerberos ticket cache (KRB5CCNAME, or the default file).
bool HasKerberosTicket();

// A computer name as given ("srv", "srv:4445", "\\srv") taken apart; false
// when it could change what the share's address means (a separator, "@",
// a blank or control character) or the port is no number from 1 to 65535.
bool ParseComputerName(std::string_view computer, std::string& host, std::uint16_t& port);

// One computer's share through a libsmbclient context of its own, used by
// one thread at a time (the library is not made for threads: each computer
// is copied by a process of its own). Each call gives up after the timeout when the
// computer does not answer. Failures give an errno value.
class SmbShare {
  public:
    SmbShare(const std::string& host, std::uint16_t port, std::string share,
             const SmbCredentials& credentials, int timeoutSeconds);
    ~SmbShare();
    SmbShare(const SmbShare&) = delete;
    SmbShare& operator=(const SmbShare&) = delete;

    // The names of the files (not folders) in a folder of the share
    // ("System32/winevt/Logs").
    bool ListFiles(std::string_view folder, std::vector<std::string>& names, int& error);
    // Whether a file of the share exists; false with error ENOENT when not.
    bool FileExists(std::string_view path, int& error);
    // Copies a file of the share into a new local file (mode 0600). A file
    // larger than maxBytes is refused (EFBIG); progress is told of each
    // block read.
    bool CopyFile(std::string_view path, const std::string& localPath, std::uint64_t maxBytes,
                  const std::function<void()>& progress, int& error);

  private:
    std::string Url(std::string_view path) const;

    struct Context;
    std::unique_ptr<Context> context_;
    std::string base_;
};

// Why a share's call failed, for a message: "the login was refused", "no
// answer within 10 seconds", the system's text otherwise.
std::string SmbErrorText(int error, int timeoutSeconds);

// The monotonic clock in milliseconds, as CopyFile tells its progress.
std::int64_t MonotonicMilliseconds();

}  // namespace uledger
