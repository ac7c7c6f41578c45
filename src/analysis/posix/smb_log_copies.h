// Remote Windows computers read from Linux: each computer's log folder on
// its administrative share (ADMIN$) is copied over SMB into a private
// temporary folder, several computers at once, and handed to the loader in
// the order the computers are listed, so that a computer's periods are
// exactly those of its files copied into a folder.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/period_loader.h"
#include "platform/posix/smb_share.h"

namespace uledger {

struct SmbCopySettings {
    // Computers copied at once (at least 1), and the seconds a computer that
    // does not answer is waited for.
    int Connections = kDefaultRemoteConnections;
    int TimeoutSeconds = kDefaultRemoteTimeout;
    std::u16string LogName = kDefaultLogName;
    bool NewerInterface = true;
    bool ReadArchives = true;
    // The share and the folders in it; tests name their own share.
    std::string Share = "ADMIN$";
};

class SmbLogCopies final : public RemoteFolderSource {
  public:
    SmbLogCopies(SmbCopySettings settings, std::shared_ptr<const SmbCredentials> credentials);

    void ForEachComputer(std::span<const std::u16string> computers,
                         const std::function<void(const CopiedComputer&)>& load,
                         const std::function<void(std::size_t done)>& done) override;

    std::size_t ComputersRead() const override { return read_; }
    // Told, on the loading thread, of each computer that could not be read
    // ("srv1: the login was refused ...").
    std::function<void(std::u16string_view)> OnFailure;

  private:
    SmbCopySettings settings_;
    std::shared_ptr<const SmbCredentials> credentials_;
    std::size_t read_ = 0;
};

}  // namespace uledger
