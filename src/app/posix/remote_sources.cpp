// The Linux program reads remote Windows computers over SMB.
#include "app/remote_sources.h"

#include <cstdlib>

#include "analysis/posix/smb_log_copies.h"
#include "app/program_messages.h"
#include "util/text.h"
#include "util/utf.h"

namespace uledger {
namespace {

constexpr char kAuthVariable[] = "ULEDGER_SMB_AUTH";

bool ReadsRemoteComputers(const SourceSettings& sources) {
    // A single remote computer counts only when it is named, while the source for several
    // computers counts without a look at its list.
    return sources.Source == kSourceMultipleComputers ||
           (sources.Source == kSourceRemoteComputer && !FieldText(sources.RemoteComputer).empty());
}

// The authentication file named by /SmbAuthFile, else by ULEDGER_SMB_AUTH;
// empty when neither names one.
std::string AuthFilePath(const ArgumentList& arguments) {
    const int position = arguments.FindArgument(u"/SmbAuthFile");
    if (position >= 0) {
        // When no argument follows the switch, the search goes on to the environment variable.
        if (const std::optional<std::u16string_view> value = arguments.Argument(position + 1)) {
            return ToFileName(*value);
        }
    }
    const char* fromEnvironment = std::getenv(kAuthVariable);
    return fromEnvironment != nullptr ? std::string(fromEnvironment) : std::string();
}

}  // namespace

// A null result has two meanings that only problem tells apart: it stays untouched when the
// settings read no remote computer, and is filled when credentials are missing or unusable.
std::unique_ptr<RemoteFolderSource> PrepareRemoteSource(const ArgumentList& arguments,
                                                        const AppSettings& settings,
                                                        std::u16string& problem) {
    const SourceSettings& sources = settings.Sources;
    if (!ReadsRemoteComputers(sources)) {
        return nullptr;
    }
    auto credentials = std::make_shared<SmbCredentials>();
    const std::string authFile = AuthFilePath(arguments);
    // A named authentication file takes precedence over a Kerberos ticket. If it cannot be used,
    // the run stops there instead of falling back to the ticket, so the user never connects under
    // another identity than the one asked for.
    if (!authFile.empty()) {
        std::string why;
        if (!ReadSmbAuthFile(authFile, *credentials, why)) {
            problem = u"the authentication file " + FromFileName(authFile) + u" is not used: " +
                      FromUtf8(why);
            return nullptr;
        }
    } else if (HasKerberosTicket()) {
        credentials->Kerberos = true;
    } else {
        problem =
            u"no credentials for the remote computers: name an authentication file "
            u"(lines \"username = NAME\", \"password = PASSWORD\", \"domain = DOMAIN\", "
            u"readable by you alone) with /SmbAuthFile FILE or ULEDGER_SMB_AUTH, or get a "
            u"Kerberos ticket with kinit";
        return nullptr;
    }
    SmbCopySettings copySettings;
    copySettings.Connections = sources.RemoteConnections;
    copySettings.TimeoutSeconds = sources.RemoteTimeout;
    // The field is copied into a string of its own, so the copy settings do not point into the
    // caller's settings.
    copySettings.LogName = std::u16string(FieldText(sources.LogName));
    copySettings.NewerInterface = settings.UseNewEventLogAPI != 0;
    copySettings.ReadArchives = sources.ReadArchiveFiles != 0;
    auto copies = std::make_unique<SmbLogCopies>(std::move(copySettings), std::move(credentials));
    // A failure of one computer is reported while the load may still be drawing its progress line;
    // the line is erased first, or the message would be appended to it.
    copies->OnFailure = [](std::u16string_view failure) {
        ClearTerminalProgress();
        ReportProblem(failure);
    };
    return copies;
}

}  // namespace uledger
