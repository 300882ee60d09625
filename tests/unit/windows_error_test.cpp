/*
 * Runs a table of Win32 error numbers through IoErrorFromWindowsError and compares each result
 * with the expected textio code. Each table row becomes its own test, so one wrong mapping does
 * not hide the others.
 */
#include "textio/windows/windows_error.h"

#include <gtest/gtest.h>

#include "textio/io_error.h"

namespace textio {
namespace {

struct WindowsErrorCase {
  uint32_t error;
  uint16_t code;
};

class WindowsErrorTest : public testing::TestWithParam<WindowsErrorCase> {};

TEST_P(WindowsErrorTest, GivesTheRuntimeErrorCode) {
  EXPECT_EQ(IoErrorFromWindowsError(GetParam().error), GetParam().code);
}

// The mapping is many-to-one: 5, 32 and 33 must all give kAccessDenied, for example. GoogleTest
// names these tests by position from 0, so error 2 is
// Cases/WindowsErrorTest.GivesTheRuntimeErrorCode/0, and a row inserted midway renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsErrorTest,
    testing::Values(WindowsErrorCase{2, kFileNotFound}, WindowsErrorCase{3, kPathNotFound},
                    WindowsErrorCase{4, kTooManyOpenFiles}, WindowsErrorCase{5, kAccessDenied},
                    WindowsErrorCase{32, kAccessDenied},  // sharing violation
                    WindowsErrorCase{33, kAccessDenied},  // lock violation
                    WindowsErrorCase{112, kDiskFull}, WindowsErrorCase{39, kDiskFull},
                    WindowsErrorCase{223, kDiskFull},  // file too large
                    WindowsErrorCase{206, kPathNotFound}, WindowsErrorCase{1921, kPathNotFound},
                    WindowsErrorCase{19, kWriteProtected}, WindowsErrorCase{21, kDeviceNotReady},
                    WindowsErrorCase{29, kWriteFault}, WindowsErrorCase{30, kReadFault},
                    WindowsErrorCase{31, kGeneralFailure},
                    WindowsErrorCase{18, kGeneralFailure},  // no more files: none of the above
                    WindowsErrorCase{1, kGeneralFailure}, WindowsErrorCase{6, kGeneralFailure}));

}  // namespace
}  // namespace textio
