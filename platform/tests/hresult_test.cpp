/*
 * Pins the numeric values of result codes and the translation from Win32 and errno values into
 * them. The errno table runs through both the plain Win32 mapping and the HRESULT one, so the two
 * cannot drift apart.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/com/hresult.h"

namespace {

TEST(HResult, FromWin32WrapsErrorInFacility7) {
  EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
  // The error code fills the low 16 bits below 0x8007: 2 gives 0x80070002, and 206, which is 0xCE,
  // gives 0x800700CE. Zero is the exception and stays S_OK.
  EXPECT_EQ(static_cast<uint32_t>(HRESULT_FROM_WIN32(2)), 0x80070002u);
  EXPECT_EQ(static_cast<uint32_t>(HRESULT_FROM_WIN32(206)), 0x800700CEu);
  EXPECT_TRUE(FAILED(HRESULT_FROM_WIN32(5)));
  // S_FALSE is not zero but still counts as success, so results must be tested with the macros and
  // not against S_OK alone.
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
}

TEST(HResult, CodesHaveTheirUsualValues) {
  EXPECT_EQ(static_cast<uint32_t>(E_FAIL), 0x80004005u);
  EXPECT_EQ(static_cast<uint32_t>(E_POINTER), 0x80004003u);
  EXPECT_EQ(static_cast<uint32_t>(E_INVALIDARG), 0x80070057u);
  EXPECT_EQ(static_cast<uint32_t>(E_OUTOFMEMORY), 0x8007000Eu);
  EXPECT_EQ(static_cast<uint32_t>(E_NOINTERFACE), 0x80004002u);
  EXPECT_EQ(static_cast<uint32_t>(CLASS_E_NOAGGREGATION), 0x80040110u);
  EXPECT_EQ(static_cast<uint32_t>(VFW_E_UNSUPPORTED_STREAM), 0x80040265u);
}

// The name becomes part of the test name, so it must be unique within the table and use only
// characters allowed there.
struct ErrnoCase {
  const char* name;
  int err;
  DWORD win32;
};

class ErrnoToWin32 : public testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoToWin32, MapsToTheWin32Error) {
  EXPECT_EQ(Win32ErrorFromErrno(GetParam().err), GetParam().win32);
  EXPECT_EQ(HResultFromErrno(GetParam().err), HRESULT_FROM_WIN32(GetParam().win32));
}

// Several errno values may share one Win32 error: EACCES, EPERM and EISDIR all give 5.
INSTANTIATE_TEST_SUITE_P(Table, ErrnoToWin32,
                         testing::Values(ErrnoCase{"ENOENT", ENOENT, 2}, ErrnoCase{"ENOTDIR", ENOTDIR, 3},
                                         ErrnoCase{"EACCES", EACCES, 5}, ErrnoCase{"EPERM", EPERM, 5},
                                         ErrnoCase{"EISDIR", EISDIR, 5}, ErrnoCase{"ENOSPC", ENOSPC, 112},
                                         ErrnoCase{"ENAMETOOLONG", ENAMETOOLONG, 206},
                                         ErrnoCase{"LockConflict", EWOULDBLOCK, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
