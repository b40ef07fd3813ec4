#include "qualitycmp/graph/index_reader_client.h"

#include <algorithm>
#include <cctype>

#include "platform/com/module_loader.h"

namespace {

// Entries with their picture types, as the index builder writes them, and
// the same entries with every type read as intra.
constexpr const char* kAcceptedEntryStructures[] = {"{E6EC4B79-3952-4bb5-8BE9-826D48A025C8}",
                                                    "{E6EC4B9B-3952-4bb5-8BE9-826D48A025C8}"};

bool SameTextAnyCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

CIndexReaderClient::CIndexReaderClient(const std::string& indexPath) {
  ComPtr<IMIxReader2> reader;
  if (FAILED(CoCreateInstance(CLSID_MIxReader, nullptr, CLSCTX_INPROC_SERVER, IID_IMIxReader2,
                              reader.ReleaseAndGetVoidAddress())))
    return;
  // The whole path: a name cut to a fixed buffer would open another file.
  const Bstr name(indexPath);
  if (FAILED(reader->put_IndexFileName(name.Get()))) return;
  Bstr media;
  if (FAILED(reader->get_MediaFileName(media.Out()))) return;
  reader_ = reader;
  mediaFileName_ = media.Utf8();
}

ComPtr<IMediaIndex> CIndexReaderClient::FindIndex() const {
  if (!reader_) return {};
  int32_t count = 0;
  if (FAILED(reader_->get_IndexesCount(&count)) || count <= 0) return {};
  for (int32_t n = 0; n < count; ++n) {
    ComPtr<IMediaIndex> index;
    if (reader_->get_Index(n, index.ReleaseAndGetAddressOf()) != S_OK || !index) continue;
    Bstr structure;
    if (FAILED(index->get_EntryStructGuid(structure.Out()))) continue;
    const std::string text = structure.Utf8();
    for (const char* accepted : kAcceptedEntryStructures)
      if (SameTextAnyCase(text, accepted)) return index;
  }
  return {};
}
