// The Windows program reads remote computers through the system's services.
#include "app/remote_sources.h"

namespace uledger {

std::unique_ptr<RemoteFolderSource> PrepareRemoteSource(const ArgumentList&, const AppSettings&,
                                                        std::u16string&) {
    return nullptr;
}

}  // namespace uledger
