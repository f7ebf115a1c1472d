#pragma once
#include "packet_log/log_target.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

namespace packet_log {

// A log held in memory, for the tests and the fuzz targets: keeps the bytes exactly
// as the filter wrote them (line feeds stay line feeds), and the size of each write.
// It can be told to fail from a given write on, as a full disk would.
class MemoryLogWriter : public LogWriter {
public:
    explicit MemoryLogWriter(int fail_from_write = -1) : fail_from_write_(fail_from_write) {}

    int write(const char* text, std::size_t n) override
    {
        if (fail_from_write_ >= 0 && static_cast<int>(write_sizes.size()) >= fail_from_write_)
            return ENOSPC;
        write_sizes.push_back(n);
        bytes.append(text, n);
        return 0;
    }

    std::string bytes;
    std::vector<std::size_t> write_sizes;

private:
    int fail_from_write_;
};

} // namespace packet_log
