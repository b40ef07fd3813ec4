/*
 * Tests a registry kept in text files, one per root key, inside a folder that ScopedRegistry
 * redirects for the length of a test. The first tests go through the registry calls alone. Later
 * ones write hive files by hand, with damaged or unknown lines and odd line ends, then check what
 * is read and what survives a rewrite. The last ones fork child processes to show that writers do
 * not lose each other's values and that readers see them.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::ScopedRegistry;

// Backslashes separate the key levels; in the hive file they appear doubled, as in the
// hand-written hives below.
constexpr const char* kKey = "Software\\Veloran\\Tanvore";

TEST(Registry, CreateSetQueryRoundTripsEachType) {
  ScopedRegistry reg;
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kKey, &key, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));

  const char top[] = "120";
  // The size of 4 includes the terminating zero, and the queries below report the same 4.
  ASSERT_EQ(RegSetValueEx(key, "Top", REG_SZ, reinterpret_cast<const BYTE*>(top), sizeof top), ERROR_SUCCESS);
  DWORD flags = 0xDEADBEEF;
  ASSERT_EQ(RegSetValueEx(key, "m_dwRegister", REG_DWORD, reinterpret_cast<const BYTE*>(&flags), 4), ERROR_SUCCESS);
  // Holds a zero, a newline and a quote, which would damage a line-based text file if written
  // unencoded.
  const BYTE blob[] = {0, 1, 0xFF, '\n', '"'};
  ASSERT_EQ(RegSetValueEx(key, "Placement", REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  // A null data pointer asks for type and size only, so a caller can allocate the right buffer
  // before reading.
  ASSERT_EQ(RegQueryValueEx(key, "top", &type, nullptr, &size), ERROR_SUCCESS) << "names ignore case";
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(size, sizeof top);
  char small[2];
  // The size is both input and output: 2 bytes are offered, the call fails, and 4 comes back as
  // the size needed.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueEx(key, "Top", &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof top);
  RegCloseKey(key);

  // The helper drops the stored terminator, so the text compares equal to plain "120".
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Top"), "120");
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "m_dwRegister"), 0xDEADBEEFu);
  EXPECT_EQ(RegReadBinary(HKEY_CURRENT_USER, kKey, "Placement"), std::vector<uint8_t>(blob, blob + sizeof blob));
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Top"), std::nullopt) << "type mismatch is not a value";
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Absent"), std::nullopt);
}

TEST(Registry, OpenMissingKeyFailsAndCreatesNothing) {
  ScopedRegistry reg;
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nobody", &key), LONG(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(key, nullptr);
  // A failed lookup must leave the disk untouched, without even an empty hive file.
  EXPECT_FALSE(std::filesystem::exists(reg.Path() + "/HKEY_CURRENT_USER.reg"));
}

TEST(Registry, EnumeratesValuesInOrderAndSubkeysSorted) {
  ScopedRegistry reg;
  // Top is written before Left, so the order read back tells writing order from alphabetical
  // order. The subkeys are also created out of order, Zeta first, but must come back sorted.
  RegWriteString(HKEY_CURRENT_USER, kKey, "Top", "1");
  RegWriteString(HKEY_CURRENT_USER, kKey, "Left", "2");
  RegWriteDword(HKEY_CURRENT_USER, std::string(kKey) + "\\Zeta", "x", 1);
  // Alpha gets no value of its own and exists only as the parent of Deep. It must still be listed,
  // and Deep must not, being one level further down.
  RegWriteDword(HKEY_CURRENT_USER, std::string(kKey) + "\\Alpha\\Deep", "x", 1);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, &key), ERROR_SUCCESS);
  std::string name;
  ASSERT_EQ(RegEnumValue(key, 0, &name, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(name, "Top");
  ASSERT_EQ(RegEnumValue(key, 1, &name, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(name, "Left");
  // Callers enumerate by raising the index until this code appears, so it has to be distinct from
  // a real failure.
  EXPECT_EQ(RegEnumValue(key, 2, &name, nullptr, nullptr, nullptr), LONG(ERROR_NO_MORE_ITEMS));
  ASSERT_EQ(RegEnumKeyEx(key, 0, &name), ERROR_SUCCESS);
  EXPECT_EQ(name, "Alpha");
  ASSERT_EQ(RegEnumKeyEx(key, 1, &name), ERROR_SUCCESS);
  EXPECT_EQ(name, "Zeta");
  EXPECT_EQ(RegEnumKeyEx(key, 2, &name), LONG(ERROR_NO_MORE_ITEMS));
  RegCloseKey(key);
}

TEST(Registry, DeletesValuesKeysAndTrees) {
  ScopedRegistry reg;
  RegWriteString(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", "", "/x.so");
  RegWriteString(HKEY_CLASSES_ROOT, "CLSID\\{X}", "", "X");
  HKEY key = nullptr;
  // This handle stays open while its key is deleted, for the check near the end.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{X}", &key), ERROR_SUCCESS);
  // The empty name addresses the key's default value, which can be deleted only once.
  EXPECT_EQ(RegDeleteValue(key, ""), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, ""), LONG(ERROR_FILE_NOT_FOUND));
  // A plain delete refuses a key that has subkeys; only the tree delete takes the whole branch.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{X}"), LONG(ERROR_ACCESS_DENIED)) << "has a subkey";
  EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID\\{X}"), ERROR_SUCCESS);
  EXPECT_EQ(RegReadString(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", ""), std::nullopt);
  DWORD size = 0;
  // The handle outlives its key: queries report the deletion instead of a missing value, and the
  // handle still has to be closed.
  EXPECT_EQ(RegQueryValueEx(key, "", nullptr, nullptr, &size), LONG(ERROR_KEY_DELETED));
  RegCloseKey(key);
}

TEST(Registry, HivesAreSeparateFilesInTheOverriddenFolder) {
  ScopedRegistry reg;
  EXPECT_EQ(RegistryDirectory(), reg.Path());
  RegWriteString(HKEY_CURRENT_USER, kKey, "Top", "1");
  RegWriteString(HKEY_CLASSES_ROOT, "CLSID\\{Y}", "", "y");
  EXPECT_TRUE(std::filesystem::exists(reg.Path() + "/HKEY_CURRENT_USER.reg"));
  EXPECT_TRUE(std::filesystem::exists(reg.Path() + "/HKEY_CLASSES_ROOT.reg"));
  EXPECT_FALSE(std::filesystem::exists(reg.Path() + "/HKEY_CURRENT_USER.reg.tmp")) << "temp file renamed away";
  // The key was written under the other root, so looking it up here shows that the hives do not
  // share contents.
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "CLSID\\{Y}", ""), std::nullopt);
}

TEST(Registry, StringsWithQuotesNewlinesAndUnicodeSurviveTheFile) {
  ScopedRegistry reg;
  // Mixes the characters the file format itself uses, such as quotes, backslashes, line breaks and
  // a bracket, with a tab and a two-byte UTF-8 letter. The key and value names get the same
  // treatment below.
  std::string tricky = "a \"quoted\" \\path\\\nline2 \xC3\xA9\t]";
  RegWriteString(HKEY_CURRENT_USER, "Software\\Odd \"key\"", "na\"me\n", tricky);
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "Software\\Odd \"key\"", "na\"me\n"), tricky);
}

TEST(Registry, DamagedLinesInTheFileAreSkipped) {
  ScopedRegistry reg;
  // Only "Top" is readable under the key. "orphan" comes before any key line, "Bad1" has 3 digits
  // rather than 8, "Bad2" holds a character that is not hex, and "Bad3" lacks its closing quote.
  std::ofstream(reg.Path() + "/HKEY_CURRENT_USER.reg")
      << "Veloran registry 1\n"
      << "\"orphan\"=dword:00000001\n"
      << "[\"Software\\\\Veloran\\\\Tanvore\"]\n"
      << "\"Top\"=sz:\"5\"\n"
      << "\"Bad1\"=dword:123\n"
      << "\"Bad2\"=hex(3):0g\n"
      << "\"Bad3\"=sz:\"unterminated\n"
      << "garbage line\n"
      << "[\"broken\n"
      << "\"Left\"=dword:0000000A\n";
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Top"), "5");
  // The value line itself is well formed. Crediting it to the last good key would invent a value
  // there, so an unreadable key line must still end the key before it.
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Left"), std::nullopt) << "belongs to the broken key line";
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Bad1"), std::nullopt);
  EXPECT_EQ(RegReadBinary(HKEY_CURRENT_USER, kKey, "Bad2"), std::nullopt);
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Bad3"), std::nullopt);
}

// Binary mode keeps carriage returns visible to the checks on line ends. A file that cannot be
// opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A hive another program (or a later version) wrote: two programs' keys,
// a value type this reader does not know, damaged lines and a key line that
// cannot be read, with the lines it holds.
const std::vector<std::string> kForeignHive = {
    "Veloran registry 1",
    "\"orphan\"=dword:00000001",
    "[\"Software\\\\Veloran\\\\Tanvore\"]",
    "\"Top\"=sz:\"5\"",
    "\"Future\"=qword:0000000100000002",
    "\"Bad1\"=dword:123",
    "[\"broken",
    "\"Left\"=dword:0000000A",
    "[\"Software\\\\Veloran\\\\Qorv\"]",
    "\"Zoom\"=dword:00000002",
};

// The hive tests run once for each of these line ends, with the hive's text otherwise unchanged.
struct LineEndCase {
  const char* name;
  const char* eol;
};
// GoogleTest calls this to show the parameter by name in its messages; the line end itself would
// be unreadable there.
void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class ForeignHiveFile : public testing::TestWithParam<LineEndCase> {
 protected:
  // Goes around the registry calls on purpose, since they would never write such lines. It must
  // run after ScopedRegistry has set the folder.
  void WriteHive(const ScopedRegistry& reg) {
    // Binary, so the chosen line ends reach the file exactly as given.
    std::ofstream out(reg.Path() + "/HKEY_CURRENT_USER.reg", std::ios::binary);
    for (const std::string& line : kForeignHive) out << line << GetParam().eol;
  }
};

TEST_P(ForeignHiveFile, ReadsEveryValueItUnderstands) {
  ScopedRegistry reg;
  WriteHive(reg);
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Top"), "5");
  // This key follows the unreadable key line, so one bad key must not hide the good ones after it.
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, "Software\\Veloran\\Qorv", "Zoom"), 2u);
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Bad1"), std::nullopt);
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Left"), std::nullopt) << "belongs to the broken key line";
}

TEST_P(ForeignHiveFile, AnUnrelatedWriteKeepsEveryLineAndWritesLf) {
  ScopedRegistry reg;
  WriteHive(reg);
  // Sablemere is not in the hive, so the write only has to add a key, yet the file is rewritten
  // around it.
  ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, "Software\\Veloran\\Sablemere", "Left", 7), ERROR_SUCCESS);

  const std::string text = ReadFile(reg.Path() + "/HKEY_CURRENT_USER.reg");
  // Whatever the file used before, no carriage return is left after a rewrite.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // Searching for the line together with its newline proves it was kept whole, with nothing
  // appended. That includes lines the reader could not understand.
  for (const std::string& line : kForeignHive)
    EXPECT_NE(text.find(line + "\n"), std::string::npos) << "lost: " << line;
  // A line not understood stays with the key it stood under.
  const size_t tanvore = text.find("[\"Software\\\\Veloran\\\\Tanvore\"]\n");
  const size_t future = text.find("\"Future\"=");
  ASSERT_NE(tanvore, std::string::npos);
  EXPECT_LT(tanvore, future);
  // The next line starting with a bracket opens another key, so "Future" has to come before it to
  // still belong to Tanvore.
  EXPECT_LT(future, text.find("\n[", tanvore + 1));

  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Top"), "5");
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, "Software\\Veloran\\Qorv", "Zoom"), 2u);
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, "Software\\Veloran\\Sablemere", "Left"), 7u);
}

TEST_P(ForeignHiveFile, SettingOrDeletingAValueReplacesTheLineOfThatName) {
  ScopedRegistry reg;
  WriteHive(reg);
  // Written in lower case although the file says "Future": names ignore case even for a line whose
  // type is unknown, and the new value has to replace that line.
  ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, kKey, "future", 3), ERROR_SUCCESS);
  std::string text = ReadFile(reg.Path() + "/HKEY_CURRENT_USER.reg");
  EXPECT_EQ(text.find("qword"), std::string::npos) << "an older line would shadow the value just set";
  EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "Future"), 3u);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kKey, &key), ERROR_SUCCESS);
  // The line has no readable value, but its name can be read, so deleting it succeeds once and
  // removes the line. The second try finds nothing.
  EXPECT_EQ(RegDeleteValue(key, "Bad1"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, "Bad1"), LONG(ERROR_FILE_NOT_FOUND));
  RegCloseKey(key);
  text = ReadFile(reg.Path() + "/HKEY_CURRENT_USER.reg");
  EXPECT_EQ(text.find("Bad1"), std::string::npos);
  // A line belonging to no key is left alone by changes made under a key.
  EXPECT_NE(text.find("\"orphan\"=dword:00000001\n"), std::string::npos);
}

// Reading, writing and reading again must see the same values: a write never
// brings to life, or loses, a line it did not touch.
TEST_P(ForeignHiveFile, AnUnrelatedWriteChangesNoOtherValue) {
  ScopedRegistry reg;
  WriteHive(reg);
  // Gathers two readable values and two that must read as absent, so a comparison notices both a
  // lost value and one that became readable.
  const auto readAll = [] {
    return std::tuple(RegReadString(HKEY_CURRENT_USER, kKey, "Top"),
                      RegReadDword(HKEY_CURRENT_USER, "Software\\Veloran\\Qorv", "Zoom"),
                      RegReadDword(HKEY_CURRENT_USER, kKey, "Left"), RegReadDword(HKEY_CURRENT_USER, kKey, "Bad1"));
  };
  const auto before = readAll();
  ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, "Software\\Veloran\\Sablemere", "Left", 7), ERROR_SUCCESS);
  EXPECT_EQ(readAll(), before);
  const std::string once = ReadFile(reg.Path() + "/HKEY_CURRENT_USER.reg");
  // Repeats the same write. The file must come out byte for byte the same, or repeated saving
  // would slowly change or grow it.
  ASSERT_EQ(RegWriteDword(HKEY_CURRENT_USER, "Software\\Veloran\\Sablemere", "Left", 7), ERROR_SUCCESS);
  EXPECT_EQ(ReadFile(reg.Path() + "/HKEY_CURRENT_USER.reg"), once) << "read, write, read is a fixpoint";
  // The format line stands at offset 0, so searching from 1 finds only a second copy, as would
  // appear if the old one were kept as an unknown line.
  EXPECT_EQ(once.find(kForeignHive.front(), 1), std::string::npos) << "one format line";
}

// Beyond LF and CRLF, the table has lines with two and three carriage returns before the newline;
// all of them must read alike.
INSTANTIATE_TEST_SUITE_P(LineEnds, ForeignHiveFile,
                         testing::Values(LineEndCase{"Lf", "\n"}, LineEndCase{"CrLf", "\r\n"},
                                         LineEndCase{"CrCrLf", "\r\r\n"}, LineEndCase{"CrCrCrLf", "\r\r\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Body of a forked child; it never returns. Using _exit skips the destructors and exit handlers
// inherited from the parent, so the child does not tear down the ScopedRegistry that the parent
// still uses. The exit code tells the parent whether all writes succeeded.
void WriteManyInChild(int child, int count) {
  for (int i = 0; i < count; ++i)
    if (RegWriteDword(HKEY_CURRENT_USER, kKey, "c" + std::to_string(child) + "_" + std::to_string(i), i) !=
        ERROR_SUCCESS)
      _exit(1);
  _exit(0);
}

// Both children add values to the same key in the same file. If a write read the file, changed it
// and stored it without excluding the other process, values added in between would vanish.
TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  ScopedRegistry reg;
  constexpr int kCount = 150;
  pid_t pids[2];
  for (int c = 0; c < 2; ++c) {
    // Both children are started before either is waited for, so that their writes can overlap.
    pids[c] = fork();
    ASSERT_GE(pids[c], 0);
    if (pids[c] == 0) WriteManyInChild(c, kCount);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Checked before reading back, so a failed write in a child is not mistaken for a lost value.
    // WEXITSTATUS means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The names carry child and index, such as "c1_149", so 300 distinct values must be found and a
  // missing one can be named.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kCount; ++i)
      ASSERT_EQ(RegReadDword(HKEY_CURRENT_USER, kKey, "c" + std::to_string(c) + "_" + std::to_string(i)), DWORD(i))
          << "child " << c << " value " << i;
}

TEST(Registry, AValueWrittenByOneProcessIsReadByAnother) {
  ScopedRegistry reg;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child's single write becomes its exit code; as above, it leaves through _exit.
  if (pid == 0) _exit(RegWriteString(HKEY_CURRENT_USER, kKey, "Bottom", "480") == ERROR_SUCCESS ? 0 : 1);
  int status = 0;
  // Waiting first ensures the write has finished before the parent reads.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The parent did not write this value itself, so it can only have come from the shared file.
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, kKey, "Bottom"), "480");
}

}  // namespace
