// One batch of a file operation: the photos, their destinations (parallel lists) and what the
// concrete operation needs for the batch (the convert operation's converter).
#pragma once

#include <any>
#include <filesystem>
#include <memory>
#include <vector>

#include "library/LVFile.hpp"

class LVItemOperationImpl;

struct LVFileOperationContext {
    LVFileArray sourceFiles;
    std::vector<std::filesystem::path> destinationPaths;
    std::any representedObject;
    // Set when the batch starts; works on this batch only.
    std::shared_ptr<LVItemOperationImpl> operationImpl;
};
