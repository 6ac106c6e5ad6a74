// Opening libheif and libjxl at run time (the files the build linked against, by their loader
// names: LV_HEIF_LIBRARY, LV_JXL_LIBRARY, LV_JXL_THREADS_LIBRARY).
#include "platform/imageio/CodecLibraries.hpp"

#include <dlfcn.h>

#include <cctype>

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

// Opens `file` and binds its entry points with bindAll(handle, file).
template <class BindAll>
bool openAndBind(const char* file, std::string& why, BindAll bindAll) {
    void* handle = openFile(file, why);
    return handle && bindAll(handle, file);
}

// The library found usable, or null with the reason it is not.
template <class Library>
const Library* usable(const Opened<Library>& opened, std::string& why) {
    if (!opened.ok) why = opened.why;
    return opened.ok ? &opened.library : nullptr;
}

#define LV_BIND(name) &&bind(handle, file, #name, o.library.name, o.why)

const Opened<HeifLibrary>& heif() {
    static const Opened<HeifLibrary> opened = [] {
        Opened<HeifLibrary> o;
        o.ok = openAndBind(LV_HEIF_LIBRARY, o.why, [&](void* handle, const char* file) {
            return true LV_HEIF_ENTRY_POINTS(LV_BIND);
        });
        return o;
    }();
    return opened;
}

const Opened<JxlLibrary>& jxl() {
    static const Opened<JxlLibrary> opened = [] {
        Opened<JxlLibrary> o;
        o.ok = openAndBind(LV_JXL_LIBRARY, o.why,
                           [&](void* handle, const char* file) {
                               return true LV_JXL_ENTRY_POINTS(LV_BIND);
                           }) &&
               openAndBind(LV_JXL_THREADS_LIBRARY, o.why, [&](void* handle, const char* file) {
                   return true LV_JXL_THREADS_ENTRY_POINTS(LV_BIND);
               });
        return o;
    }();
    return opened;
}

#undef LV_BIND

}  // namespace

std::string heifMessage(const char* message) {
    std::string text = message && *message ? message : "unknown error";
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

const HeifLibrary* openHeifLibrary(std::string& why) {
    return usable(heif(), why);
}

const JxlLibrary* openJxlLibrary(std::string& why) {
    return usable(jxl(), why);
}

const HeifLibrary& heifLibrary() {
    return heif().library;
}
const JxlLibrary& jxlLibrary() {
    return jxl().library;
}

}  // namespace lvp::imageio
