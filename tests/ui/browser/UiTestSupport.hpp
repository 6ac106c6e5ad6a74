// Helpers of the widget tests: scratch folders, real photos made by ImageMagick and exiftool,
// photo records read like the update operation reads them, and waiting on the event loop.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "../../support/ScratchDir.hpp"
#include "library/LVFile.hpp"
#include "library/LVFileContainer.hpp"

namespace lvuitest {

namespace fs = std::filesystem;

// A fresh folder per test, under the build's scratch area.
inline fs::path scratchDir() {
    return lv::test::scratchDir("ui");
}

inline bool run(const std::string& command) {
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(rc, 0) << "command failed: " << command;
    return rc == 0;
}

// A JPEG of one colour (an ImageMagick colour name or "#rrggbb").
inline fs::path makePhoto(const fs::path& path, int width, int height,
                          const std::string& color = "steelblue") {
    run("convert -size " + std::to_string(width) + "x" + std::to_string(height) + " 'xc:" + color +
        "' '" + path.string() + "'");
    return path;
}

// A record with its file-system facts and metadata loaded, as the update operation leaves it.
inline LVFileRef loadedFile(const fs::path& path) {
    LVFileRef file = LVFileContainer::newFileWithPath(path);
    file->reloadFileInfo();
    file->reloadMetadata();
    return file;
}

// Runs the event loop until `done()` or the timeout; returns done().
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

}  // namespace lvuitest
