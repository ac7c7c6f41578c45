// How the program reads remote computers: the Linux program copies their
// log folders over SMB with the credentials of an authentication file or a
// Kerberos ticket; the Windows program reads them through the system's
// event-log services and needs nothing here.
#pragma once

#include <memory>
#include <string>

#include "analysis/period_loader.h"
#include "app/argument_list.h"
#include "app/settings.h"

namespace uledger {

// The source that reads the settings' remote computers; none when the
// settings read none, or the system reads them. problem is set when they
// cannot be read at all (no credentials, an authentication file others can
// read), naming the file and why, never its content.
std::unique_ptr<RemoteFolderSource> PrepareRemoteSource(const ArgumentList& arguments,
                                                        const AppSettings& settings,
                                                        std::u16string& problem);

}  // namespace uledger
