#pragma once
// Index files written by the index builder itself (its component, loaded as
// clients load it), for the reader's round-trip and mutation tests.

#include <string>
#include <vector>

#include "platform/com/hresult.h"

namespace mix_test {

// The committed streams the index builder indexes.
inline const std::vector<std::string> kIndexedFixtures = {
    "ves_mpeg1.m1v",           "ves_mpeg2.m2v",     "ves_mpeg2_closed_gop.m2v", "ves_mpeg2_interlaced.m2v",
    "ves_mpeg2_422.m2v", "ves_mpeg2_matrices.m2v"};

// Indexes media into index with Tarsenel and waits for the end; the run's status.
HRESULT IndexWithTarsenel(const std::string& media, const std::string& index);

}  // namespace mix_test
