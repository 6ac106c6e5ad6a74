// The path-only photo item of the command line: its creation date comes from the file system.
#include "convert/LVConvertItem.hpp"

#include <fcntl.h>
#include <sys/stat.h>

std::optional<lvp::Date> LVConvertFileItem::browserItemFileCreatedDate() const {
    // Linux reports a birth time through statx. File systems that record none give no creation
    // date: the status-change and modification times say when the file was last touched, and
    // writing one of them as a capture date would be wrong.
    struct statx st {};
    if (statx(AT_FDCWD, path_.c_str(), 0, STATX_BTIME, &st) != 0) return std::nullopt;
    if (!(st.stx_mask & STATX_BTIME)) return std::nullopt;
    const struct statx_timestamp& t = st.stx_btime;
    return lvp::Date::fromUnixSeconds(double(t.tv_sec) + double(t.tv_nsec) / 1e9);
}
