// LVImportedFolders: the folders the user added to the photo list (files added alone have no
// folder), so copying and converting can mirror their trees below the chosen destination when
// "KeepsFolderStructure" is on. Forgotten when the list is cleared. Main thread.
#pragma once

#include <filesystem>
#include <vector>

class LVFileManager;
class LVDefaults;

class LVImportedFolders {
  public:
    static LVImportedFolders& shared();

    // Keeps the folders among `paths` (each once); files are left out.
    void remember(const std::vector<std::filesystem::path>& paths);
    void forget() { folders_.clear(); }
    const std::vector<std::filesystem::path>& folders() const { return folders_; }

    // Gives `manager` the folders to mirror when `defaults` keep the folder structure, none
    // otherwise; called before each copy or conversion is queued.
    void applyTo(LVFileManager& manager, const LVDefaults& defaults) const;

  private:
    std::vector<std::filesystem::path> folders_;
};
