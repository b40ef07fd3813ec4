// Pelisk's frame lists from its two file-backed sources, each next to the
// work FFmpeg or the system does on the same input, in one run:
//   (1) a MIX index of a million entries (the reader tests' writer) through
//       the index-file source (open, then offset, type, number, size and
//       time of every picture), against Morvale's own COM walk of the same
//       file (get_Entry and four getters per entry); budget 1.5x;
//   (2) a 1.5 GB AVI (FFmpeg's -stream_loop of avi_mpeg4.avi, -c copy: past
//       1 GiB it writes AVIX parts and OpenDML indexes) through the AVI
//       source, every picture read and typed; the list must equal
//       ffprobe -show_packets of the file, at no less than half the
//       throughput of cat FILE > /dev/null with the file in the page cache.
// Best of three runs each.
//
//   pelisk_sources_bench [entries] [avi bytes]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/spawned.h"
#include "indexreader/mix_reader_if.h"
#include "indexreader/tests/mix_test_writer.h"
#include "mainprog/backend/graph/component_loader.h"
#include "mainprog/backend/sources/avi_frame_source.h"
#include "mainprog/backend/sources/index_file_frame_source.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Listed {
  int64_t offset, size;
  int32_t type;
};

// The whole frame list of a source: what the navigator asks of it.
std::vector<Listed> FrameList(CFrameIndexSource& source, uint64_t* checksum) {
  std::vector<Listed> list;
  list.reserve(size_t(source.GetFrameCount()));
  for (int32_t i = 0; i < source.GetFrameCount(); ++i) {
    const Listed item{source.GetOffset(i), source.GetSize(i), source.GetFrameType(i)};
    *checksum += uint64_t(source.GetNumber(i)) + uint64_t(source.GetTime(i));
    list.push_back(item);
  }
  return list;
}

double SourcePass(const std::string& index, int64_t* entries) {
  uint64_t checksum = 0;
  const auto start = Clock::now();
  CIndexFileFrameSource source;
  if (source.Open(index, int64_t(1) << 40) != S_OK) return -1;
  *entries = int64_t(FrameList(source, &checksum).size());
  return checksum == 0 && *entries > 1 ? -1 : Since(start);
}

double ComPass(const std::string& index, int64_t* entries) {
  const auto start = Clock::now();
  ComPtr<IMIxReader2> reader;
  if (CreateComponentObject(CLSID_MIxReader, "\\dll\\Morvale.dll", IID_IMIxReader2, reader.ReleaseAndGetVoidAddress()) !=
      S_OK) {
    return -1;
  }
  const Bstr name(index);
  ComPtr<IMediaIndex> mediaIndex;
  int32_t count = 0;
  if (reader->put_IndexFileName(name.Get()) != S_OK || reader->get_Index(0, mediaIndex.ReleaseAndGetAddressOf()) != S_OK ||
      mediaIndex->get_EntriesCount(&count) != S_OK) {
    return -1;
  }
  uint64_t checksum = 0;
  for (int32_t k = 0; k < count; ++k) {
    ComPtr<IIndexEntry> entry;
    if (mediaIndex->get_Entry(k, entry.ReleaseAndGetAddressOf()) != S_OK) return -1;
    int32_t high = 0, low = 0, number = 0;
    entry->GetOffset(&high, &low);
    checksum += uint32_t(high ^ low);
    entry->GetTime(&high, &low);
    entry->get_Number(&number);
    checksum += uint32_t(high ^ low ^ number);
    Bstr type;
    entry->get_TypeCode(type.Out());
    checksum += type.Length();
  }
  *entries = count;
  return checksum == 0 && count > 1 ? -1 : Since(start);
}

// ffprobe's video packets of the file: "pos,size" lines.
std::vector<Listed> ProbePackets(const fs::path& file, const fs::path& out) {
  const std::string command = "ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 '" +
                              file.string() + "' > '" + out.string() + "'";
  std::vector<Listed> packets;
  if (std::system(command.c_str()) != 0) return packets;
  FILE* in = std::fopen(out.c_str(), "r");
  long long size = 0, pos = 0;
  while (in && std::fscanf(in, "%lld,%lld", &size, &pos) == 2) packets.push_back({pos, size, 0});
  if (in) std::fclose(in);
  return packets;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::stoull(argv[1]) : 1'000'000;
  const uint64_t aviBytes = argc > 2 ? std::stoull(argv[2]) : 1'500'000'000;
  SetAppDirectoryForTesting(PELISK_PROGRAM_FOLDER);
  const fs::path dir = fs::temp_directory_path() / ("pelisk_sources_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  int failures = 0;

  // (1) The index-file source against Morvale's COM walk.
  const fs::path index = dir / "big.vlmix";
  {
    mix_test::Bytes bytes = mix_test::FileHeaderW(u"/media/big.ts", u"M2TR", 1);
    mix_test::AppendIndex(bytes, mix_test::Descriptor(), mix_test::Entries(count));
    mix_test::WriteFile(index.string(), bytes);
  }
  double source = 1e30, com = 1e30;
  int64_t sourceEntries = 0, comEntries = 0;
  for (int run = 0; run < 3; ++run) {
    const double s = SourcePass(index.string(), &sourceEntries);
    const double c = ComPass(index.string(), &comEntries);
    if (s < 0 || c < 0) {
      std::printf("index pass failed\n");
      return 1;
    }
    source = std::min(source, s);
    com = std::min(com, c);
  }
  const double indexRatio = source / com;
  std::printf("(1) %lld entries: index-file source %.3f s, Morvale COM walk %.3f s, ratio %.2f (budget 1.50) %s\n",
              (long long)sourceEntries, source, com, indexRatio, indexRatio <= 1.5 ? "ok" : "OVER");
  failures += sourceEntries != comEntries || indexRatio > 1.5;
  fs::remove(index);

  // (2) The AVI source over a long AVI against cat and ffprobe.
  const fs::path avi = dir / "long.avi";
  const uint64_t loops = aviBytes / fs::file_size(FIXTURE_AVI) + 1;
  const std::string make = "ffmpeg -v error -y -stream_loop " + std::to_string(loops) + " -i '" FIXTURE_AVI
                           "' -c copy -f avi '" + avi.string() + "'";
  if (std::system(make.c_str()) != 0) {
    std::printf("ffmpeg could not write the long AVI\n");
    return 1;
  }
  const double gb = double(fs::file_size(avi)) / 1e9;
  const std::vector<Listed> probed = ProbePackets(avi, dir / "packets.csv");
  double cat = 1e30, list = 1e30;
  std::vector<Listed> listed;
  spawned::Run({"cat", avi.string()}, true);  // into the page cache
  for (int run = 0; run < 3; ++run) {
    cat = std::min(cat, spawned::Run({"cat", avi.string()}, true).seconds);
    const auto start = Clock::now();
    CAviFrameSource aviSource;
    if (aviSource.Open(avi.string(), int64_t(fs::file_size(avi))) != S_OK) {
      std::printf("the AVI source cannot open the long AVI\n");
      return 1;
    }
    uint64_t checksum = 0;
    listed = FrameList(aviSource, &checksum);
    list = std::min(list, Since(start));
  }
  // FFmpeg lists no packet for empty chunks.
  std::vector<Listed> nonEmpty;
  for (const Listed& item : listed) {
    if (item.size > 0) nonEmpty.push_back(item);
  }
  size_t same = 0;
  for (size_t i = 0; i < std::min(nonEmpty.size(), probed.size()); ++i) {
    same += nonEmpty[i].offset == probed[i].offset && nonEmpty[i].size == probed[i].size;
  }
  const bool equal = same == probed.size() && nonEmpty.size() == probed.size();
  const double throughput = (gb / list) / (gb / cat);
  std::printf("(2) %.2f GB AVI, %zu pictures (%zu by ffprobe, %zu equal): AVI source %.3f s (%.2f GB/s), cat %.3f s "
              "(%.2f GB/s), throughput %.2f of cat (budget 0.50) %s\n",
              gb, listed.size(), probed.size(), same, list, gb / list, cat, gb / cat, throughput,
              equal && throughput >= 0.5 ? "ok" : "OVER");
  failures += !equal || throughput < 0.5;
  fs::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
