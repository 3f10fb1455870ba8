// The three checks every file goes through before recovery writes it: the file filters, the
// deleted-file setting and the duplicate-name setting.
#pragma once
#include <cstdint>
#include <string>

namespace vesker {

struct EngineSession;

// 1 admits, 0 refuses. fileName is the host name of the output file inside destinationFolder;
// Rename may replace it with "Copy (n ) of " + fileName. filterName is the name as the entry
// gives it, which the filters are matched against (fileName when null). destinationFd, when
// not negative, is the open destination folder, in which the existence tests are made.
int ApplyRecoveryPolicies(EngineSession& session, std::string& fileName, const std::string& destinationFolder,
                          uint32_t deleted, int destinationFd = -1, const std::string* filterName = nullptr);

// The name Rename gives the n-th copy: "Copy (" n " ) of " name.
std::string DuplicateCopyName(uint32_t n, const std::string& name);

} // namespace vesker
