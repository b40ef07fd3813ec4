/*
 * Tests the file source filter through its COM interfaces, against real files on disk. Source
 * loads a path and collects the filter, its output pin and the reader; ReaderAllocator and
 * SampleFor then supply samples whose times say which bytes to read. With these the tests cover
 * synchronous reads, queued requests, flushing, file length and allocator choice, and every test
 * stream is read back whole. The last group checks which error each kind of unusable path gives.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/md5.h>
}

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/com/com_ptr.h"
#include "platform/com/task_mem.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/errors.h"
#include "platform/dshow/filesource.h"
#include "platform/dshow/guids.h"
#include "platform/text/utf.h"
#include "tests/dshow/bounded_wait.h"
#include "tests/dshow/growing_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

using dshow_test::BoundedWait;
using dshow_test::GrowingFile;
using test_support::TempDir;

constexpr LONG k64KiB = 65536;

std::string Md5Hex(const uint8_t* data, size_t size) {
  uint8_t digest[16];
  av_md5_sum(digest, data, int(size));
  // Room for 32 digits and the closing zero. Each snprintf writes two digits and a zero, which the
  // next pair overwrites.
  char hex[33];
  for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

struct Source {
  ComPtr<IBaseFilter> filter;
  ComPtr<IFileSourceFilter> file;
  ComPtr<IPin> pin;
  ComPtr<IAsyncReader> reader;

  // The pin is looked up only after the file has loaded. When creation or loading fails, the code
  // is returned at once and pin and reader stay empty.
  HRESULT Load(const std::string& path) {
    HRESULT hr = CAsyncFileSource::CreateInstance(IID_IBaseFilter, filter.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    filter->QueryInterface(IID_IFileSourceFilter, file.ReleaseAndGetVoidAddress());
    hr = file->Load(Utf8ToUtf16(path).c_str(), nullptr);
    if (FAILED(hr)) return hr;
    filter->FindPin(u"Output", pin.ReleaseAndGetAddressOf());
    return pin->QueryInterface(IID_IAsyncReader, reader.ReleaseAndGetVoidAddress());
  }
};

// An allocator of `count` buffers of `size` bytes got through the reader.
ComPtr<IMemAllocator> ReaderAllocator(IAsyncReader* reader, LONG count, LONG size, LONG align = 1) {
  // The fields are buffer count, buffer size, alignment and prefix, in this order.
  ALLOCATOR_PROPERTIES props{count, size, align, 0};
  ComPtr<IMemAllocator> allocator;
  EXPECT_EQ(reader->RequestAllocator(nullptr, &props, allocator.ReleaseAndGetAddressOf()), S_OK);
  // GetBuffer fails on an allocator that has not been committed.
  EXPECT_EQ(allocator->Commit(), S_OK);
  return allocator;
}

ComPtr<IMediaSample> SampleFor(IMemAllocator* allocator, LONGLONG position, LONG length) {
  ComPtr<IMediaSample> sample;
  // Without flags this waits until a buffer is free, so a test must not hold more samples at once
  // than the allocator has buffers.
  EXPECT_EQ(allocator->GetBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0), S_OK);
  // The reader takes byte positions as sample times, scaled by UNITS (10,000,000). Position 65536
  // with length 65536 gives a start of 655,360,000,000 and a stop of 1,310,720,000,000.
  REFERENCE_TIME start = position * UNITS, stop = (position + length) * UNITS;
  sample->SetTime(&start, &stop);
  return sample;
}

// Every committed stream, read back in 64 KiB aligned reads.
std::vector<std::string> Streams() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(test_support::TestDataPath(""))) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    // Leaves out the tables, notes and checksums that lie beside the streams.
    if (ext == ".csv" || ext == ".txt" || ext == ".md" || ext == ".framemd5") continue;
    names.push_back(name);
  }
  // Directory order is unspecified; sorting keeps the order of the generated tests stable.
  std::sort(names.begin(), names.end());
  return names;
}

class EveryStream : public testing::TestWithParam<std::string> {};

TEST_P(EveryStream, AlignedReadsReassembleTheFile) {
  const std::string path = test_support::TestDataPath(GetParam());
  const std::vector<uint8_t> file = test_support::ReadFileBytes(path);
  Source source;
  ASSERT_EQ(source.Load(path), S_OK);
  LONGLONG total = 0, available = 0;
  ASSERT_EQ(source.reader->Length(&total, &available), S_OK);
  ASSERT_EQ(total, LONGLONG(file.size()));
  // A single buffer is enough because each sample is released at the end of its pass, before the
  // next one is requested.
  ComPtr<IMemAllocator> allocator = ReaderAllocator(source.reader.Get(), 1, k64KiB);
  std::vector<uint8_t> joined;
  for (LONGLONG pos = 0; pos < total; pos += k64KiB) {
    ComPtr<IMediaSample> sample = SampleFor(allocator.Get(), pos, k64KiB);
    const HRESULT hr = source.reader->SyncReadAligned(sample.Get());
    const bool last = pos + k64KiB >= total;
    // A read is short only if it would pass the end. With 100000 bytes the second read would end
    // at 131072 and gives S_FALSE; with exactly 131072 bytes the last read is full and gives S_OK.
    EXPECT_EQ(hr, last && pos + k64KiB > total ? S_FALSE : S_OK) << pos;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // The actual length, not the buffer size, since the last sample may be only partly filled.
    joined.insert(joined.end(), data, data + sample->GetActualDataLength());
  }
  EXPECT_EQ(Md5Hex(joined.data(), joined.size()), Md5Hex(file.data(), file.size()));
}

INSTANTIATE_TEST_SUITE_P(Testdata, EveryStream, testing::ValuesIn(Streams()),
                         [](const auto& info) { return test_support::FixtureTestName(info.param); });

class FileSource : public testing::Test {
 protected:
  // Byte i holds i * 7 modulo 256, so a test can tell from a byte whether a read began at the
  // right offset. The stream closes on return, so the data is written out before the caller loads
  // the file.
  std::string WriteFile(const std::string& name, size_t bytes) {
    std::string path = dir_.File(name);
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < bytes; ++i) out.put(char(i * 7));
    return path;
  }
  TempDir dir_;
};

TEST_F(FileSource, ShortLastReadIsClippedAtTheEndOfTheFile) {
  Source source;
  ASSERT_EQ(source.Load(WriteFile("f.bin", 100000)), S_OK);
  // Two buffers, because both samples are held at the same time.
  ComPtr<IMemAllocator> allocator = ReaderAllocator(source.reader.Get(), 2, k64KiB);
  ComPtr<IMediaSample> first = SampleFor(allocator.Get(), 0, k64KiB);
  ComPtr<IMediaSample> second = SampleFor(allocator.Get(), k64KiB, k64KiB);
  EXPECT_EQ(source.reader->SyncReadAligned(first.Get()), S_OK);
  EXPECT_EQ(first->GetActualDataLength(), 65536);
  EXPECT_EQ(source.reader->SyncReadAligned(second.Get()), S_FALSE);
  // 100000 - 65536 bytes are left for the second read.
  EXPECT_EQ(second->GetActualDataLength(), 34464);
  BYTE* data = nullptr;
  second->GetPointer(&data);
  EXPECT_EQ(data[0], BYTE(uint8_t(65536 * 7)));

  std::vector<BYTE> buffer(100);
  // Bytes 99950 to 100050 are asked for and only 50 of them exist. The next read ends exactly at
  // 100000 and is therefore full.
  EXPECT_EQ(source.reader->SyncRead(99950, 100, buffer.data()), S_FALSE);
  EXPECT_EQ(source.reader->SyncRead(99900, 100, buffer.data()), S_OK);
  // 99900 * 7 = 699300, which leaves 164 modulo 256.
  EXPECT_EQ(buffer[0], BYTE(uint8_t(99900 * 7)));
  EXPECT_EQ(source.reader->SyncRead(-1, 10, buffer.data()), E_INVALIDARG);
}

TEST_F(FileSource, LengthFollowsAGrowingFile) {
  GrowingFile growing(dir_.File("growing.bin"), 4096, 20, 5);
  // Makes sure the file exists and has some content before it is loaded.
  ASSERT_TRUE(BoundedWait([&] { return growing.Written() > 0; }, 5000));
  Source source;
  ASSERT_EQ(source.Load(growing.Path()), S_OK);
  LONGLONG firstTotal = 0, available = 0;
  ASSERT_EQ(source.reader->Length(&firstTotal, &available), S_OK);
  EXPECT_EQ(firstTotal, available);
  ASSERT_TRUE(BoundedWait([&] { return growing.Finished(); }, 10000));
  LONGLONG total = 0;
  // The same reader is asked again without reloading, so the length must come from the file as it
  // is now and not from a value kept at load time.
  ASSERT_EQ(source.reader->Length(&total, &available), S_OK);
  EXPECT_EQ(total, LONGLONG(growing.Written()));
  EXPECT_EQ(total, available);
  EXPECT_GT(total, firstTotal);
}

TEST_F(FileSource, AllocatorAlignmentZeroBecomesOne) {
  Source source;
  ASSERT_EQ(source.Load(WriteFile("f.bin", 10)), S_OK);
  // The third field, the alignment, is zero. The same properties go to the preferred allocator
  // below, which is still used.
  ALLOCATOR_PROPERTIES props{1, 1024, 0, 0};
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(source.reader->RequestAllocator(nullptr, &props, allocator.ReleaseAndGetAddressOf()), S_OK);
  ALLOCATOR_PROPERTIES actual{};
  ASSERT_EQ(allocator->GetProperties(&actual), S_OK);
  EXPECT_EQ(actual.cbAlign, 1);
  // A preferred allocator that takes the properties is used as it is.
  ComPtr<IMemAllocator> preferred;
  ASSERT_EQ(CMemAllocator::Create(preferred.ReleaseAndGetAddressOf()), S_OK);
  ComPtr<IMemAllocator> chosen;
  ASSERT_EQ(source.reader->RequestAllocator(preferred.Get(), &props, chosen.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(chosen.Get(), preferred.Get());
}

TEST_F(FileSource, RequestsAreReadOnTheWaitingThreadInOrder) {
  Source source;
  ASSERT_EQ(source.Load(WriteFile("f.bin", 3000)), S_OK);
  ComPtr<IMemAllocator> allocator = ReaderAllocator(source.reader.Get(), 2, 1000);
  // The temporary ComPtr lets go at the end of the statement, so the queued request has to keep
  // the sample alive itself. Of the 1000 bytes asked for at 2500, only 500 exist.
  EXPECT_EQ(source.reader->Request(SampleFor(allocator.Get(), 2500, 1000).Get(), 7), S_OK);
  EXPECT_EQ(source.reader->Request(SampleFor(allocator.Get(), 0, 1000).Get(), 8), S_OK);
  IMediaSample* sample = nullptr;
  uintptr_t user = 0;
  // The request at 2500 comes back before the one at 0: requests are served in the order they were
  // queued, not by file position. A timeout of zero still delivers, because the read is done
  // inside this call.
  EXPECT_EQ(source.reader->WaitForNext(0, &sample, &user), S_FALSE);
  EXPECT_EQ(user, 7u);
  EXPECT_EQ(sample->GetActualDataLength(), 500);
  // The reference handed out by WaitForNext belongs to the caller, and the buffer is free again
  // only once it is released.
  sample->Release();
  EXPECT_EQ(source.reader->WaitForNext(0, &sample, &user), S_OK);
  EXPECT_EQ(user, 8u);
  EXPECT_EQ(sample->GetActualDataLength(), 1000);
  sample->Release();
  // With the queue empty, a zero timeout returns at once and the sample pointer is cleared.
  EXPECT_EQ(source.reader->WaitForNext(0, &sample, &user), VFW_E_TIMEOUT);
  EXPECT_EQ(sample, nullptr);
}

TEST_F(FileSource, FlushingRefusesRequestsAndHandsQueuedSamplesBack) {
  Source source;
  ASSERT_EQ(source.Load(WriteFile("f.bin", 3000)), S_OK);
  ComPtr<IMemAllocator> allocator = ReaderAllocator(source.reader.Get(), 2, 1000);
  EXPECT_EQ(source.reader->Request(SampleFor(allocator.Get(), 0, 1000).Get(), 1), S_OK);
  EXPECT_EQ(source.reader->BeginFlush(), S_OK);
  IMediaSample* sample = nullptr;
  uintptr_t user = 0;
  // The call fails and yet hands over a sample, so a caller has to look at the pointer as well as
  // the code, or the sample leaks.
  EXPECT_EQ(source.reader->WaitForNext(0, &sample, &user), VFW_E_WRONG_STATE);
  ASSERT_NE(sample, nullptr);  // the queued one, back unread
  EXPECT_EQ(user, 1u);
  sample->Release();
  // The same code with a null sample marks the end of the samples to collect.
  EXPECT_EQ(source.reader->WaitForNext(0, &sample, &user), VFW_E_WRONG_STATE);
  EXPECT_EQ(sample, nullptr);
  EXPECT_EQ(source.reader->Request(SampleFor(allocator.Get(), 0, 1000).Get(), 2), VFW_E_WRONG_STATE);
  EXPECT_EQ(source.reader->EndFlush(), S_OK);
  // The timeout code in place of VFW_E_WRONG_STATE shows that the reader is back to normal and its
  // queue is empty.
  EXPECT_EQ(source.reader->WaitForNext(0, &sample, &user), VFW_E_TIMEOUT);
}

TEST_F(FileSource, AFlushEndsAWaitOnAnotherThread) {
  Source source;
  ASSERT_EQ(source.Load(WriteFile("f.bin", 10)), S_OK);
  // Starts with a value other than the expected one, so the final check cannot pass unless the
  // thread has stored its result.
  std::atomic<HRESULT> result{S_OK};
  std::thread waiter([&] {
    IMediaSample* sample = nullptr;
    uintptr_t user = 0;
    result = source.reader->WaitForNext(INFINITE, &sample, &user);
  });
  // Lets the thread reach its wait. Should it come late, the flush is still on and WaitForNext
  // gives the same code.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  source.reader->BeginFlush();
  waiter.join();
  EXPECT_EQ(result.load(), VFW_E_WRONG_STATE);
}

TEST_F(FileSource, OffersAStreamAndNamesItsFile) {
  const std::string path = WriteFile("named.bin", 10);
  Source source;
  ASSERT_EQ(source.Load(path), S_OK);
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(source.pin->EnumMediaTypes(types.ReleaseAndGetAddressOf()), S_OK);
  AM_MEDIA_TYPE* mt = nullptr;
  ULONG n = 0;
  ASSERT_EQ(types->Next(1, &mt, &n), S_OK);
  EXPECT_EQ(mt->majortype, MEDIATYPE_Stream);
  // The source names neither a subtype nor a format, so finding out what the bytes contain is left
  // to whoever connects.
  EXPECT_EQ(mt->subtype, GUID_NULL);
  EXPECT_EQ(mt->formattype, GUID_NULL);
  DeleteMediaType(mt);
  PIN_DIRECTION dir;
  source.pin->QueryDirection(&dir);
  EXPECT_EQ(dir, PINDIR_OUTPUT);
  char16_t* name = nullptr;
  ASSERT_EQ(source.file->GetCurFile(&name, nullptr), S_OK);
  EXPECT_EQ(Utf16ToUtf8(name), path);
  // GetCurFile returns a copy in task memory that the caller frees.
  CoTaskMemFree(name);
  EXPECT_EQ(source.file->Load(Utf8ToUtf16(path).c_str(), nullptr), E_UNEXPECTED);  // one file per source
}

// make prepares the path inside the test's own temporary directory and returns it; err is the
// errno that Load is expected to report as an HRESULT.
struct RefusedPath {
  const char* name;
  std::function<std::string(TempDir&)> make;
  int err;
};

class RefusedPaths : public testing::TestWithParam<RefusedPath> {};

TEST_P(RefusedPaths, GiveTheHresultOfTheirErrno) {
  TempDir dir;
  const std::string path = GetParam().make(dir);
  ComPtr<IFileSourceFilter> file;
  ASSERT_EQ(CAsyncFileSource::CreateInstance(IID_IFileSourceFilter, file.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(file->Load(Utf8ToUtf16(path).c_str(), nullptr), HResultFromErrno(GetParam().err));
  char16_t* name = nullptr;
  // A failed Load must not leave the refused path behind as the current file.
  EXPECT_EQ(file->GetCurFile(&name, nullptr), E_FAIL);
}

INSTANTIATE_TEST_SUITE_P(
    Load, RefusedPaths,
    testing::Values(RefusedPath{"Directory", [](TempDir& d) { return d.Path(); }, EISDIR},
                    RefusedPath{"Missing", [](TempDir& d) { return d.File("absent.bin"); }, ENOENT},
                    RefusedPath{"Fifo",
                                [](TempDir& d) {
                                  // Opening a FIFO for reading normally blocks until a writer
                                  // appears, so this case also shows that Load returns instead of
                                  // hanging.
                                  mkfifo(d.File("pipe").c_str(), 0600);
                                  return d.File("pipe");
                                },
                                EINVAL},
                    RefusedPath{"Unreadable",
                                [](TempDir& d) {
                                  std::string p = d.File("locked.bin");
                                  std::ofstream(p) << "x";
                                  // With no permission bits set, an ordinary user gets EACCES. For
                                  // root the case uses the directory instead, and the expected
                                  // errno is chosen by the same geteuid test, so the two must
                                  // change together.
                                  chmod(p.c_str(), 0);
                                  // Root reads anything; the case then checks nothing useful.
                                  return geteuid() == 0 ? d.Path() : p;
                                },
                                geteuid() == 0 ? EISDIR : EACCES}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
