// The path-only photo item of the command line: its creation date comes from the file system.
#include "convert/LVConvertItem.hpp"

#include <fcntl.h>
#include <sys/stat.h>

std::optional<lvp::Date> LVConvertFileItem::browserItemFileCreatedDate() const {
    // Linux reports a birth time through statx; the status-change time is the closest portable
    // stand-in when it is not available.
    struct statx st {};
    if (statx(AT_FDCWD, path_.c_str(), 0, STATX_BTIME | STATX_CTIME, &st) != 0) return std::nullopt;
    const struct statx_timestamp& t = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime;
    return lvp::Date::fromUnixSeconds(double(t.tv_sec) + double(t.tv_nsec) / 1e9);
}
