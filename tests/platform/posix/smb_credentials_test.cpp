// The authentication file and computer names of the SMB sources: what is
// taken from a file, which files are refused, and which names could change
// the address the share is reached at.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/smb_share.h"
#include "temp_folder.h"
#include "util/utf.h"

namespace uledger {
namespace {

using testing::TempFolder;

// The mode is set with chmod after the file is written, because the umask would trim a mode given
// at creation. A case asking for 0640 gets exactly that. The name comes back in the file system's
// bytes, the form ReadSmbAuthFile takes.
std::string WriteAuthFile(const TempFolder& folder, std::string_view text, mode_t mode) {
    const std::string name = ToFileName(folder.WriteFile(u"auth", text));
    ::chmod(name.c_str(), mode);
    return name;
}

// A comment, an unknown key, a line without "=" and CRLF line ends must all pass without failing
// the read. The password line splits at its first "=" alone, so "  p=ss w0rd " is what remains,
// and trimming both ends leaves "p=ss w0rd".
TEST(SmbAuthFile, TakesTheThreeKeysAsSmbclientWritesThem) {
    TempFolder folder;
    const std::string path =
        WriteAuthFile(folder,
                      "# for the servers\r\nusername = admin\r\npassword =  p=ss w0rd \r\n"
                      "domain=CORP\r\nunknown = x\r\nno equals sign\r\n",
                      0600);
    SmbCredentials credentials;
    std::string problem;
    ASSERT_TRUE(ReadSmbAuthFile(path, credentials, problem)) << problem;
    EXPECT_STREQ(credentials.User.CString(), "admin");
    // Inside blanks and "=" belong to the password; the line's ends do not.
    EXPECT_STREQ(credentials.Password.CString(), "p=ss w0rd");
    EXPECT_STREQ(credentials.Domain.CString(), "CORP");
    EXPECT_FALSE(credentials.Kerberos);
}

// Each case also looks for part of the reason, so a file refused on some other ground fails the
// test.
TEST(SmbAuthFile, FilesOthersCanReadOrThatAreNoCredentialsAreRefused) {
    struct Case {
        const char* What;
        std::string Text;
        mode_t Mode;
        const char* Problem;
    };
    // The first three files hold valid credentials, so only the mode can refuse them. The long
    // password is made of "x" so that a message quoting it would be caught by the search for "xxx"
    // below. The 5000 "#" are one long comment that names no user either; expecting "too large"
    // shows that the size is judged first.
    const Case cases[] = {
        {"group may read", "username = a\npassword = b\n", 0640, "others can read it (mode 0640)"},
        {"others may read", "username = a\npassword = b\n", 0604, "others can read it (mode 0604)"},
        {"group may write", "username = a\npassword = b\n", 0620, "others can read it"},
        {"no user", "password = b\n", 0600, "names no user"},
        {"too long a password", "username = a\npassword = " + std::string(300, 'x') + "\n", 0600,
         "password is too long"},
        {"too large a file", std::string(5000, '#'), 0600, "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder folder;
        SmbCredentials credentials;
        std::string problem;
        EXPECT_FALSE(ReadSmbAuthFile(WriteAuthFile(folder, c.Text, c.Mode), credentials, problem));
        EXPECT_NE(problem.find(c.Problem), std::string::npos) << problem;
        // The reason never carries what the file holds.
        EXPECT_EQ(problem.find("xxx"), std::string::npos);
    }
    // A folder and a missing path must fail as well. Only the result is checked here, not the
    // wording of the problem.
    TempFolder folder;
    SmbCredentials credentials;
    std::string problem;
    EXPECT_FALSE(ReadSmbAuthFile(ToFileName(folder.Path()), credentials, problem));
    EXPECT_FALSE(ReadSmbAuthFile(ToFileName(folder.PathOf(u"missing")), credentials, problem));
}

TEST(SmbSecretText, IsWipedWhenReplacedAndRefusesWhatDoesNotFit) {
    SecretText secret;
    ASSERT_TRUE(secret.Assign("long secret"));
    ASSERT_TRUE(secret.Assign("ab"));
    // The rest of the earlier text is gone, not only cut off by a terminator.
    const char* bytes = secret.CString();
    // "long secret" and its terminator take 12 bytes, so 12 bytes are compared: "ab" and ten
    // zeros. The length is passed to std::string because it would otherwise stop at the first
    // zero.
    EXPECT_EQ(std::string(bytes, bytes + 12), std::string("ab\0\0\0\0\0\0\0\0\0\0", 12));
    // A text of kCapacity characters is already too long. The refused call also leaves the secret
    // empty instead of keeping "ab".
    EXPECT_FALSE(secret.Assign(std::string(SecretText::kCapacity, 'x')));
    EXPECT_TRUE(secret.Empty());
}

TEST(SmbComputerName, ANameOrAPortThatCouldChangeTheAddressIsRefused) {
    struct Case {
        const char* Given;
        bool Taken;
        const char* Host;
        std::uint16_t Port;
    };
    // Port 0 in an accepted case means that the name gave none, which is why "srv:0" itself is
    // refused. 65535 is the last port taken; 65536 would wrap to 0 in 16 bits. Two leading
    // backslashes are dropped, but a backslash further in is refused like the other separators.
    const Case cases[] = {
        {"srv01", true, "srv01", 0},
        {"srv01.corp.example:4445", true, "srv01.corp.example", 4445},
        {"\\\\srv01", true, "srv01", 0},
        {"127.0.0.2:65535", true, "127.0.0.2", 65535},
        {"srv:0", false, "", 0},
        {"srv:65536", false, "", 0},
        {"srv:44x", false, "", 0},
        {"srv:", false, "", 0},
        {"", false, "", 0},
        {"user@srv", false, "", 0},
        {"srv/other", false, "", 0},
        {"srv\\ADMIN$", false, "", 0},
        {"srv;x", false, "", 0},
        {"srv name", false, "", 0},
        {"srv%2F", false, "", 0},
        {"srv?x", false, "", 0},
        {"srv\x01", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Given);
        std::string host;
        // Starting at 1 shows that a name without a port sets it to 0 and does not just leave it
        // alone.
        std::uint16_t port = 1;
        EXPECT_EQ(ParseComputerName(c.Given, host, port), c.Taken);
        if (c.Taken) {
            EXPECT_EQ(host, c.Host);
            EXPECT_EQ(port, c.Port);
        }
    }
}

}  // namespace
}  // namespace uledger
