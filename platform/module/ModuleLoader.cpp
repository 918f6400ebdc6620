/*
 * Turns a class identifier or a finder's name into a file name, tries that file in each folder in
 * turn, and returns the first object a module's factory makes. The folder list sets the priority.
 * A folder that yields no object is passed over, so null means that none did.
 */
#include "platform/module/ModuleLoader.h"

#include "platform/module/ModuleAbi.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vk27 {
namespace {

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

/// A module file we may run: a regular file that only its owner may change.
bool IsSafeModuleFile(const std::string& path)
{
    // stat follows symbolic links, so the type and mode checked are those of the target.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Mode 0755 passes; 0775 carries the group write bit and is refused.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::vector<std::string> DefaultModuleFolders()
{
    std::vector<std::string> folders;
    std::array<char, 4096> exe{};
    // readlink adds no terminator, so the path is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n > 0) {
        std::string path(exe.data(), static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        // /opt/app/run gives /opt/app; a program directly under / adds no folder.
        if (slash != std::string::npos && slash > 0)
            folders.push_back(path.substr(0, slash));
    }
    if (const char* dir = std::getenv(kModuleDirVariable); dir != nullptr && IsAbsolute(dir))
        folders.emplace_back(dir);
    return folders;
}

std::string ModuleFileName(const TGuid& clsid)
{
    char text[64];
    // The first two bytes of Data4 form the fourth group and the other six the last: a9 16 44 45
    // 53 54 00 00 prints as a916-444553540000.
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x.so",
                  static_cast<unsigned>(clsid.Data1), static_cast<unsigned>(clsid.Data2),
                  static_cast<unsigned>(clsid.Data3), clsid.Data4[0], clsid.Data4[1], clsid.Data4[2],
                  clsid.Data4[3], clsid.Data4[4], clsid.Data4[5], clsid.Data4[6], clsid.Data4[7]);
    return text;
}

std::string EpochFinderModuleFile(std::string_view name)
{
    // "fast-2" gives vk27-finder-fast-2.so, while "Fast" or "a/b" gives an empty string.
    // TModuleEpochLoader takes an empty file name as the class's own file, not as a refusal.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
    return plain ? "vk27-finder-" + std::string(name) + ".so" : std::string();
}

void* CreateModuleObject(const std::vector<std::string>& folders, const TGuid& clsid, const TGuid& iid)
{
    return CreateModuleObject(folders, ModuleFileName(clsid), clsid, iid);
}

void* CreateModuleObject(const std::vector<std::string>& folders, const std::string& name, const TGuid& clsid,
                         const TGuid& iid)
{
    // A slash could lead the joined path out of the folder.
    if (name.empty() || name.find('/') != std::string::npos)
        return nullptr;
    for (const std::string& folder : folders) {
        if (!IsAbsolute(folder))
            continue;
        const std::string path = folder + "/" + name;
        if (!IsSafeModuleFile(path))
            continue;
        // RTLD_NOW makes a module with unresolved symbols fail here, not at a later call;
        // RTLD_LOCAL keeps its symbols from resolving those of libraries loaded afterwards.
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            continue;
        auto factory = reinterpret_cast<TModuleFactory>(dlsym(library, kModuleFactoryName));
        if (factory == nullptr) {
            dlclose(library);
            continue;
        }
        void* object = nullptr;
        if (factory(&clsid, &iid, &object) == kSOk && object != nullptr)
            return object;
        // Kept loaded: a failed factory may still have left objects or handlers behind.
    }
    return nullptr;
}

// Searches again on each call; dlopen returns a library already loaded, so finders from the same
// file share its static data.
IEpochFinder* TModuleEpochLoader::CreateExternal()
{
    // The factory hands back the interface asked for, so the pointer is an IEpochFinder.
    const std::string name = FileName.empty() ? ModuleFileName(kClsidEpochFinder) : FileName;
    return static_cast<IEpochFinder*>(CreateModuleObject(Folders, name, kClsidEpochFinder, kIidEpochFinder));
}

} // namespace vk27
