// The POSIX edge's errno to runtime-error codes.
#include "textio/posix/errno_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace textio {
namespace {

// One row: the errno value, the file operation that met it, and the runtime-error code expected.
// The operation is part of the input because the same errno can mean different codes.
struct ErrnoCase {
  int error;
  FileOperation operation;
  uint16_t code;
};

class IoErrorFromErrnoTest : public testing::TestWithParam<ErrnoCase> {};

TEST_P(IoErrorFromErrnoTest, MapsTheSystemsError) {
  EXPECT_EQ(IoErrorFromErrno(GetParam().error, GetParam().operation), GetParam().code);
}

// EIO shows why the operation matters: it gives 160 on a write or close but 161 on a read. A
// used-up quota (EDQUOT) and a file grown too large (EFBIG) give the same 101 as a full disk, and
// the quota is tried on close because a delayed write can fail there.
INSTANTIATE_TEST_SUITE_P(
    Table, IoErrorFromErrnoTest,
    testing::Values(
        ErrnoCase{ENOENT, FileOperation::kOpen, 2}, ErrnoCase{ENOTDIR, FileOperation::kOpen, 3},
        ErrnoCase{ENAMETOOLONG, FileOperation::kOpen, 3},
        ErrnoCase{EMFILE, FileOperation::kOpen, 4}, ErrnoCase{ENFILE, FileOperation::kOpen, 4},
        ErrnoCase{EACCES, FileOperation::kOpen, 5}, ErrnoCase{EPERM, FileOperation::kOpen, 5},
        ErrnoCase{EISDIR, FileOperation::kOpen, 5}, ErrnoCase{EBUSY, FileOperation::kOpen, 5},
        ErrnoCase{ETXTBSY, FileOperation::kOpen, 5}, ErrnoCase{ENOSPC, FileOperation::kWrite, 101},
        ErrnoCase{EDQUOT, FileOperation::kClose, 101}, ErrnoCase{EFBIG, FileOperation::kWrite, 101},
        ErrnoCase{EROFS, FileOperation::kOpen, 150}, ErrnoCase{ENXIO, FileOperation::kOpen, 152},
        ErrnoCase{EIO, FileOperation::kWrite, 160}, ErrnoCase{EIO, FileOperation::kClose, 160},
        ErrnoCase{EIO, FileOperation::kRead, 161}, ErrnoCase{EINVAL, FileOperation::kRead, 162},
        ErrnoCase{EBADF, FileOperation::kWrite, 162}));

}  // namespace
}  // namespace textio
