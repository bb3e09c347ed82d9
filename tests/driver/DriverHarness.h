// A Driver on a fresh emulator: options set by name, whole pages read, results compared with the
// independent prediction of scan_reference.
#pragma once

#include <gtest/gtest.h>
#include <sane/sane.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/driver.h"
#include "scan_reference/ScanReference.h"
#include "tools/scanner_emulator/Emulator.h"

namespace drivertest {

struct ScannedPage {
    SANE_Parameters frame{};
    std::string bytes;
};

class DriverHarness : public ::testing::Test {
protected:
    void TearDown() override;

    // Emulator from config text (README syntax), and an opened Driver on it.
    void startEmulator(const std::string& configText);
    void openDriver();

    int optionIndex(const char* name) const;
    SANE_Status setString(const char* name, const std::string& value, int* info = nullptr);
    SANE_Status setInt(const char* name, int value, int* info = nullptr);
    int getInt(const char* name) const;

    // start, get_parameters, read to EOF with reads of readSize, until start answers NO_DOCS or
    // maxPages pages; the status that ended it (NO_DOCS, or an error) goes to endStatus.
    std::vector<ScannedPage> scanPages(size_t readSize, unsigned maxPages, SANE_Status& endStatus);

    // Each page against the emulator's sent page, with the turn of long-edge back pages.
    void expectPagesAsSent(const std::vector<ScannedPage>& pages, unsigned dpi, bool longEdge,
                           size_t logFrom = 0);

    size_t countCommands(const std::string& name) const;

    scanemu::EmulatorConfig config_;
    std::unique_ptr<scanemu::Emulator> emulator_;
    std::unique_ptr<SANEBackendVREX::Driver> driver_;
};

scanref::Raster rasterOfFrame(const SANE_Parameters& frame, const std::string& bytes);

}  // namespace drivertest
