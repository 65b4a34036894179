#pragma once

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>

// Lowers this process's descriptor limit so that exactly `free` more
// descriptors can be opened, and restores the limit when it goes out of scope.
class FdLimit {
public:
    explicit FdLimit(int free) {
        m_ok = ::getrlimit(RLIMIT_NOFILE, &m_saved) == 0;
        // New descriptors take the lowest free numbers below the limit: count
        // the free numbers from 0 up until there are enough.
        rlim_t limit = 0;
        for (int unused = 0; unused < free; ++limit) {
            if (::fcntl(static_cast<int>(limit), F_GETFD) == -1 && errno == EBADF)
                ++unused;
        }
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        m_ok = m_ok && limit <= m_saved.rlim_max && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~FdLimit() {
        if (m_ok)
            ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    FdLimit(const FdLimit&) = delete;
    FdLimit& operator=(const FdLimit&) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};
