/*
 * Prepares the input of a headless comparison, drives the session through it and reads its results
 * file back. StoreRawSettings has to come before CompareToEnd, which loads the stored settings
 * before it opens the sources. WriteRawFile makes small sources whose pictures can be told apart
 * by their first byte. ResultRows and WarningLines split one results file between them: the first
 * leaves out the lines the second collects.
 */
#include "qualitycmp/core/tests/session_fixture.h"

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/test_data.h"

namespace session_test {

void StoreRawSettings(int width, int height, const std::string& mediaType, const std::string& metrics) {
  SablemereSettings s;
  s.mediaType = mediaType;
  s.metrics = metrics;
  // A failed ASSERT leaves this function but not the calling test, which goes on with the failure
  // recorded.
  ASSERT_TRUE(SaveSettings(s));
  ASSERT_TRUE(StoreRawSize(width, height));
}

bool CompareToEnd(SablemereSession& session, const std::string& first, const std::string& second,
                  const std::string& csv) {
  session.LoadSettings(true);
  session.OpenFirstSource(first, "yuv", true);
  session.OpenSecondSource(second, "yuv", true);
  // Started before Run, so that the rows begin with pair 0, which opening the two sources already
  // puts on show.
  session.StartCsvDump(csv);
  session.Run();
  return session.WaitForEndOfStream(std::chrono::seconds(120));
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::map<std::string, double>> PsnrLog(const std::string& name) {
  // A file that cannot be opened reads as empty text and gives an empty list, so callers compare
  // the number of frames.
  std::istringstream in(ReadText(test_support::TestDataPath(name)));
  std::vector<std::map<std::string, double>> frames;
  for (std::string line; std::getline(in, line);) {
    std::map<std::string, double> values;
    std::istringstream fields(line);
    for (std::string field; fields >> field;) {
      const auto colon = field.find(':');
      // The field psnr_y:38.5 becomes the entry psnr_y with 38.5. A field without a colon is
      // passed over, and a value that is no number makes stod throw.
      if (colon != std::string::npos) values[field.substr(0, colon)] = std::stod(field.substr(colon + 1));
    }
    frames.push_back(values);
  }
  return frames;
}

std::vector<std::vector<std::string>> ResultRows(const std::string& path, char separator) {
  std::istringstream in(ReadText(path));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  for (int k = 0; k < 5 && std::getline(in, line); ++k) {
  }
  while (std::getline(in, line)) {
    if (line.rfind("Warning: ", 0) == 0) continue;
    std::vector<std::string> fields;
    std::string field;
    // getline gives no field after a final separator: "0,0," comes back as two fields, not three.
    std::istringstream cells(line);
    while (std::getline(cells, field, separator)) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

std::vector<std::string> WarningLines(const std::string& path) {
  std::istringstream in(ReadText(path));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Warning: ", 0) == 0) lines.push_back(line);
  return lines;
}

void WriteRawFile(const std::string& path, int w, int h, int frames, int first, int fill, int extraBytes) {
  std::ofstream out(path, std::ios::binary);
  // One byte per pixel for luma and half as many for both chroma planes: 16 x 8 gives 192 bytes.
  std::vector<char> picture(static_cast<size_t>(w * h * 3 / 2), static_cast<char>(fill));
  for (int k = 0; k < frames; ++k) {
    picture[0] = static_cast<char>(first + k);
    out.write(picture.data(), static_cast<std::streamsize>(picture.size()));
  }
  // The extra bytes come from the picture buffer, so extraBytes must not exceed one picture.
  out.write(picture.data(), extraBytes);
}

void WaitIdle(SablemereSession& session) {
  for (int k = 0; k < 4000; ++k) {
    session.Sync();
    if (!session.State().busy) {
      // One idle reading is not enough, as more work may have been queued since the Sync before
      // it; idle has to hold after a second Sync too.
      session.Sync();
      if (!session.State().busy) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "the session stayed busy";
}

void IssueCommand(SablemereSession& session, char what, int slider1, int slider2) {
  switch (what) {
    case 'f': session.StepFirst(); break;
    case 's': session.StepSecond(); break;
    case 'b': session.StepBoth(); break;
    case 'k': session.StepBack(); break;
    case 'B': session.Backward(); break;
    case 'a': session.SeekSlider(1, slider1, slider2, false); break;
    case 'S': session.SeekSlider(2, slider1, slider2, false); break;
    case 'A': session.SeekSlider(1, slider1, slider2, true); break;
    default: ADD_FAILURE() << "no command '" << what << "'";
  }
}

}  // namespace session_test
