// The entry points' argument checks, the stored option flags, the private option numbers, the call
// order rules, and sane_exit closing what the front end left open.
#include <gtest/gtest.h>
#include <sane/sane.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tools/scanner_emulator/Emulator.h"

extern "C" {
// Calls the backend's exported C functions as a front end would, against a scanner emulator on a
// loopback address. The fixture initialises the backend and starts the emulator, open() gives a
// test its handle, and TearDown() leaves the backend before it stops the emulator. Tests judge the
// returned status and the output arguments, and where it matters what the device was told, they
// count commands in the emulator's log. A handle is valid only until sane_vrex_close or
// sane_vrex_exit, after which a test has to open a new one.
SANE_Status sane_vrex_init(SANE_Int* version_code, SANE_Auth_Callback authorize);
void sane_vrex_exit(void);
SANE_Status sane_vrex_open(SANE_String_Const name, SANE_Handle* handle);
void sane_vrex_close(SANE_Handle handle);
const SANE_Option_Descriptor* sane_vrex_get_option_descriptor(SANE_Handle handle, SANE_Int n);
SANE_Status sane_vrex_control_option(SANE_Handle handle, SANE_Int n, SANE_Action action, void* value,
                                     SANE_Int* info);
SANE_Status sane_vrex_get_parameters(SANE_Handle handle, SANE_Parameters* params);
SANE_Status sane_vrex_start(SANE_Handle handle);
SANE_Status sane_vrex_read(SANE_Handle handle, SANE_Byte* buf, SANE_Int max_length, SANE_Int* length);
void sane_vrex_cancel(SANE_Handle handle);
SANE_Status sane_vrex_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking);
SANE_Status sane_vrex_get_select_fd(SANE_Handle handle, SANE_Int* fd);
SANE_String_Const sane_kestrin_strstatus(SANE_Status status);
}

namespace {

class EntryPointTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sane_vrex_init(nullptr, nullptr), SANE_STATUS_GOOD);
        // The device name fixes port 9400: a loopback address of this process's own takes it.
        std::string error;
        scanemu::EmulatorConfig config;
        ASSERT_TRUE(scanemu::parseConfigText("compressions = 0x11\n", config, error)) << error;
        // The middle octets come from the process number, so test processes running side by side
        // rarely meet: process 12345 starts at 127.145.123.1. If that address is taken, the last
        // octet moves on, up to 20.
        for (unsigned attempt = 0; attempt < 20; ++attempt) {
            address_ = "127." + std::to_string(100 + getpid() % 100) + "." +
                       std::to_string(getpid() / 100 % 250) + "." + std::to_string(1 + attempt);
            // Each attempt gets a new emulator, so nothing of a failed start is carried over.
            emulator_.reset(new scanemu::Emulator(config));
            if (emulator_->start(address_, 9400, error)) return;
        }
        // Reached only when all 20 addresses failed; the text is the error of the last attempt.
        FAIL() << error;
    }
    // The backend goes first because closing an open handle may still send commands, which need an
    // emulator to answer them. The pointer is null if SetUp() failed before the first attempt.
    void TearDown() override {
        sane_vrex_exit();
        if (emulator_) emulator_->stop();
    }

    // EXPECT_EQ is used because an ASSERT cannot stand in a function that returns a value. Callers
    // therefore check the handle for null themselves.
    SANE_Handle open() {
        SANE_Handle h = nullptr;
        EXPECT_EQ(sane_vrex_open(("net;" + address_).c_str(), &h), SANE_STATUS_GOOD);
        return h;
    }
    // Walks the descriptors up to the first null one, so the backend must return null past its
    // last option. A name that is not found gives -1, which the backend also knows as a private
    // option number.
    int option(SANE_Handle h, const char* name) {
        for (int i = 0; const SANE_Option_Descriptor* d = sane_vrex_get_option_descriptor(h, i); ++i)
            if (d->name && std::strcmp(d->name, name) == 0) return i;
        return -1;
    }
    size_t count(const std::string& name) const {
        size_t n = 0;
        // Each comparison adds 1 for an equal name and 0 otherwise.
        for (const std::string& c : emulator_->log().commandNames()) n += c == name;
        return n;
    }

    std::string address_;
    std::unique_ptr<scanemu::Emulator> emulator_;
};

TEST_F(EntryPointTest, InitReportsTheVersionAndKeepsASetUid) {
    ::setenv("UID", "12345", 1);
    SANE_Int version = 0;
    // The fixture has already initialised the backend, so this also shows that a second call
    // without an exit between them succeeds.
    EXPECT_EQ(sane_vrex_init(&version, nullptr), SANE_STATUS_GOOD);
    EXPECT_EQ(version, SANE_VERSION_CODE(1, 0, 1));
    EXPECT_STREQ(std::getenv("UID"), "12345");
    ::unsetenv("UID");
    // With UID gone from the environment, the call has to put it back as the user's number in
    // decimal.
    EXPECT_EQ(sane_vrex_init(nullptr, nullptr), SANE_STATUS_GOOD);
    EXPECT_EQ(std::to_string(getuid()), std::getenv("UID"));
}

TEST_F(EntryPointTest, ArgumentsAreChecked) {
    SANE_Handle h = nullptr;
    EXPECT_EQ(sane_vrex_open("", &h), SANE_STATUS_INVAL);
    EXPECT_EQ(sane_vrex_open(nullptr, &h), SANE_STATUS_INVAL);
    EXPECT_EQ(sane_vrex_open("no such name", &h), SANE_STATUS_INVAL);
    EXPECT_EQ(sane_vrex_open(("net;" + address_).c_str(), nullptr), SANE_STATUS_INVAL);
    h = open();
    ASSERT_NE(h, nullptr);
    SANE_Byte byte = 0;
    // 77 is a marker: the refused reads below must leave the length as it was.
    SANE_Int length = 77;
    EXPECT_EQ(sane_vrex_get_parameters(h, nullptr), SANE_STATUS_INVAL);
    EXPECT_EQ(sane_vrex_read(h, nullptr, 1, &length), SANE_STATUS_INVAL);
    EXPECT_EQ(sane_vrex_read(h, &byte, 1, nullptr), SANE_STATUS_INVAL);
    EXPECT_EQ(sane_vrex_read(h, &byte, -1, &length), SANE_STATUS_INVAL);
    EXPECT_EQ(sane_vrex_read(h, &byte, 1, &length), SANE_STATUS_CANCELLED);  // before any start
    EXPECT_EQ(length, 77);
    EXPECT_EQ(sane_vrex_get_option_descriptor(h, -3), nullptr);
    EXPECT_EQ(sane_vrex_get_option_descriptor(h, 1000), nullptr);
    // An option number past the end is answered with UNSUPPORTED, not with INVAL as the bad
    // arguments above are.
    EXPECT_EQ(sane_vrex_control_option(h, 1000, SANE_ACTION_GET_VALUE, &length, nullptr),
              SANE_STATUS_UNSUPPORTED);
    // Only the value SANE_TRUE is refused. The next line shows that 2 is accepted, so a test for
    // non-zero in the backend would break this.
    EXPECT_EQ(sane_vrex_set_io_mode(h, SANE_TRUE), SANE_STATUS_UNSUPPORTED);
    EXPECT_EQ(sane_vrex_set_io_mode(h, 2), SANE_STATUS_GOOD);
    EXPECT_EQ(sane_vrex_get_select_fd(h, &length), SANE_STATUS_UNSUPPORTED);
    EXPECT_STREQ(sane_kestrin_strstatus(SANE_STATUS_IO_ERROR), "");
    // A handle the backend never gave out is refused, not followed.
    int bogus = 0;
    EXPECT_EQ(sane_vrex_start(&bogus), SANE_STATUS_INVAL);
    EXPECT_EQ(sane_vrex_get_option_descriptor(&bogus, 0), nullptr);
    sane_vrex_close(h);
}

TEST_F(EntryPointTest, FlagsOfACallWithoutInfoComeWithTheNextCallThatHasOne) {
    SANE_Handle h = open();
    ASSERT_NE(h, nullptr);
    const int resolution = option(h, "resolution");
    SANE_Word dpi = 150;
    // Without an info pointer the flags of this set have nowhere to go, so the backend must keep
    // them for a later call.
    ASSERT_EQ(sane_vrex_control_option(h, resolution, SANE_ACTION_SET_VALUE, &dpi, nullptr),
              SANE_STATUS_GOOD);
    // Starting from -1, with all bits set, shows that the call assigns the flags. If it only added
    // bits, the value would stay -1.
    SANE_Int info = -1;
    ASSERT_EQ(sane_vrex_control_option(h, resolution, SANE_ACTION_GET_VALUE, &dpi, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info, SANE_INFO_RELOAD_PARAMS);
    ASSERT_EQ(sane_vrex_control_option(h, resolution, SANE_ACTION_GET_VALUE, &dpi, &info), SANE_STATUS_GOOD);
    // The stored flags are handed over once; the second get finds none left.
    EXPECT_EQ(info, 0);
    sane_vrex_close(h);
}

TEST_F(EntryPointTest, PrivateOptionNumbers) {
    SANE_Handle h = open();
    ASSERT_NE(h, nullptr);
    // Both bytes start as 0x55, so the checks can tell that the get writes a single byte, 0 or 1,
    // and leaves its neighbour alone.
    unsigned char adf[2] = {0x55, 0x55};
    EXPECT_EQ(sane_vrex_control_option(h, -1, SANE_ACTION_GET_VALUE, adf, nullptr), SANE_STATUS_GOOD);
    EXPECT_LE(adf[0], 1);
    EXPECT_EQ(adf[1], 0x55);
    EXPECT_EQ(sane_vrex_control_option(h, -1, SANE_ACTION_SET_VALUE, adf, nullptr), SANE_STATUS_UNSUPPORTED);
    EXPECT_EQ(sane_vrex_control_option(h, -1, SANE_ACTION_GET_VALUE, nullptr, nullptr),
              SANE_STATUS_UNSUPPORTED);
    char text[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(sane_vrex_control_option(h, -2, SANE_ACTION_GET_VALUE, text, nullptr), SANE_STATUS_GOOD);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(text[1], 'x');  // the empty text and its NUL, nothing more
    sane_vrex_close(h);
}

TEST_F(EntryPointTest, ExitClosesTheHandlesLeftOpen) {
    SANE_Handle h = open();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(sane_vrex_start(h), SANE_STATUS_GOOD);
    // At most 100 bytes are taken, so the scan is still under way when the backend is left.
    SANE_Byte buffer[100];
    SANE_Int n = 0;
    ASSERT_EQ(sane_vrex_read(h, buffer, sizeof buffer, &n), SANE_STATUS_GOOD);
    sane_vrex_exit();
    // Exit has to stop the scan and give the device back, each exactly once. A second ABORT or
    // RELEASE would mean that the handle was closed twice.
    EXPECT_EQ(count("ABORT"), 1u);
    EXPECT_EQ(count("RELEASE"), 1u);
    // A new start-up works as the first did.
    ASSERT_EQ(sane_vrex_init(nullptr, nullptr), SANE_STATUS_GOOD);
    // The old handle ended with the exit, so the variable is filled anew.
    h = open();
    EXPECT_NE(h, nullptr);
    sane_vrex_close(h);
}

}  // namespace
