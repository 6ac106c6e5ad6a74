// Opening libheif and libjxl at run time (the files the build linked against, by their loader
// names: LV_HEIF_LIBRARY, LV_JXL_LIBRARY, LV_JXL_THREADS_LIBRARY).
#include "platform/imageio/CodecLibraries.hpp"

#include <dlfcn.h>

namespace lvp::imageio {

namespace {

// An opened library: its entry points, or why it could not be opened.
template <class Library>
struct Opened {
    Library library;
    bool ok = false;
    std::string why;
};

void* openFile(const char* file, std::string& why) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        why =
            std::string(file) + " cannot be opened (" + (reason ? reason : "unknown reason") + ")";
    }
    return handle;
}

template <class Pointer>
bool bind(void* handle, const char* file, const char* name, Pointer& to, std::string& why) {
    to = reinterpret_cast<Pointer>(dlsym(handle, name));
    if (!to) why = std::string(file) + " has no " + name + " (another version of the library?)";
    return to != nullptr;
}

#define LV_BIND(name) \
    if (!bind(handle, file, #name, o.library.name, o.why)) return o;

const Opened<HeifLibrary>& heif() {
    static const Opened<HeifLibrary> opened = [] {
        Opened<HeifLibrary> o;
        const char* file = LV_HEIF_LIBRARY;
        void* handle = openFile(file, o.why);
        if (!handle) return o;
        LV_HEIF_ENTRY_POINTS(LV_BIND)
        o.ok = true;
        return o;
    }();
    return opened;
}

const Opened<JxlLibrary>& jxl() {
    static const Opened<JxlLibrary> opened = [] {
        Opened<JxlLibrary> o;
        const char* file = LV_JXL_LIBRARY;
        void* handle = openFile(file, o.why);
        if (!handle) return o;
        LV_JXL_ENTRY_POINTS(LV_BIND)
        file = LV_JXL_THREADS_LIBRARY;
        handle = openFile(file, o.why);
        if (!handle) return o;
        LV_JXL_THREADS_ENTRY_POINTS(LV_BIND)
        o.ok = true;
        return o;
    }();
    return opened;
}

#undef LV_BIND

}  // namespace

const HeifLibrary* openHeifLibrary(std::string& why) {
    if (!heif().ok) why = heif().why;
    return heif().ok ? &heif().library : nullptr;
}

const JxlLibrary* openJxlLibrary(std::string& why) {
    if (!jxl().ok) why = jxl().why;
    return jxl().ok ? &jxl().library : nullptr;
}

const HeifLibrary& heifLibrary() {
    return heif().library;
}
const JxlLibrary& jxlLibrary() {
    return jxl().library;
}

}  // namespace lvp::imageio
