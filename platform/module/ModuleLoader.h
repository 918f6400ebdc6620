// Loading shared-library modules by class identifier from the plug-in folders, and the loader of
// the external epoch-finder component built on it.
#pragma once

#include "timedomain/EpchFindFactory.h"
#include "wave/COMDef.h"

#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// The environment variable that names one more plug-in folder (absolute paths only).
inline constexpr const char* kModuleDirVariable = "VK27_MODULE_DIR";

/// The plug-in folders: the folder of the running program, then the one named by
/// VK27_MODULE_DIR when that is an absolute path. Never the current folder or a wave's folder,
/// so a file that comes with a recording can never be loaded as code.
std::vector<std::string> DefaultModuleFolders();

/// The file name under which a class's module is looked for: its identifier in lower case
/// without braces, then ".so" ("2ebf08c3-994e-11d8-a916-444553540000.so").
std::string ModuleFileName(const TGuid& clsid);

/// Looks for the module of clsid in folders in order and asks the first one found that loads
/// for interface iid (the pointer the factory gave, one reference added); nil when none is found, it does not
/// load, has no factory, or the factory fails. A module is only taken from an absolute folder, as a regular
/// file that neither group nor others may write. A loaded module stays loaded for the life of the process:
/// objects it made may be held anywhere.
void* CreateModuleObject(const std::vector<std::string>& folders, const TGuid& clsid, const TGuid& iid);
/// The same with the module's file name given instead of the one of clsid.
void* CreateModuleObject(const std::vector<std::string>& folders, const std::string& fileName,
                         const TGuid& clsid, const TGuid& iid);

/// The file of a finder module chosen by name ("vk27-finder-" + name + ".so"), or "" when the name
/// is empty or holds anything but lower-case letters, digits and '-': a name never leads
/// outside the plug-in folders.
std::string EpochFinderModuleFile(std::string_view name);

/// The external epoch finder from the plug-in folders: the component of the finder's class, or
/// the finder module of a given file (EpochFinderModuleFile), which answers the same class.
class TModuleEpochLoader : public IEpochFinderLoader {
public:
    TModuleEpochLoader() : Folders(DefaultModuleFolders()) {}
    explicit TModuleEpochLoader(std::vector<std::string> folders, std::string fileName = {})
        : Folders(std::move(folders)), FileName(std::move(fileName))
    {
    }

    IEpochFinder* CreateExternal() override;

private:
    std::vector<std::string> Folders;
    std::string FileName; ///< empty: the class's own file
};

} // namespace vk27
