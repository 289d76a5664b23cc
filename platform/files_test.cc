#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/testing.h"

namespace platform {
namespace {

TEST(ResolveDosPathTest, DropsTheDriveAndTurnsBackslashes) {
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"C:", "."},
      {"C:indiv2.dat", "indiv2.dat"},
      {"C:\\", "/"},
      {"C:\\no-such-dir-x\\paf\\", "/no-such-dir-x/paf"},
      {"d:\\no-such-dir-x\\name2.dat", "/no-such-dir-x/name2.dat"},
      {"no-such-dir-x\\F\\indiv2.dat", "no-such-dir-x/F/indiv2.dat"},
      {"", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.host, ResolveDosPath(c.dos)) << c.dos;
}

TEST(ResolveDosPathTest, ANameThatHoldsASlashIsAHostPath) {
  struct Case {
    const char* name;
    const char* host;
  } cases[] = {
      {"/no-such-dir-x/paf/indiv2.dat", "/no-such-dir-x/paf/indiv2.dat"},
      {"./no-such-dir-x/indiv2.dat", "./no-such-dir-x/indiv2.dat"},
      {"no-such-dir-x/a\\b/indiv2.dat", "no-such-dir-x/a\\b/indiv2.dat"},
      {"C:/no-such-dir-x/indiv2.dat", "C:/no-such-dir-x/indiv2.dat"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.host, ResolveDosPath(c.name)) << c.name;
}

TEST(RecordFileTest, AFailureNamesTheFileAsGivenAndTheHostPathUsed) {
  ScopedTempDir dir;
  ::mkdir((dir.path() + "PAF").c_str(), 0755);
  try {
    HostFileSystem().Open(dir.DosPath() + "paf\\marr2.dat", 28, OpenMode::kRead);
    FAIL() << "opened";
  } catch (const Failure& failure) {
    EXPECT_EQ("Runtime error 2: opening " + dir.DosPath() + "paf\\marr2.dat (host path " +
                  dir.path() + "PAF/marr2.dat): No such file or directory",
              failure.what());
  }
  // A host path that is used as given is not repeated.
  dir.WriteFile("PAF/F.DAT", "abcd");
  auto file = HostFileSystem().Open(dir.path() + "PAF/F.DAT", 3, OpenMode::kRead);
  uint8_t record[3];
  try {
    file->Read(1, record);
    FAIL() << "read";
  } catch (const Failure& failure) {
    EXPECT_EQ("Runtime error 100: reading record 1 of " + dir.path() +
                  "PAF/F.DAT: the file ends inside the record",
              failure.what());
  }
}

TEST(ResolveDosPathTest, MatchesEachPartCaseInsensitivelyWhenNoExactEntry) {
  ScopedTempDir dir;
  ::mkdir((dir.path() + "PafData").c_str(), 0755);
  dir.WriteFile("PafData/INDIV2.DAT", "x");
  dir.WriteFile("PafData/name2.dat", "y");
  dir.WriteFile("PafData/NAME2.DAT", "z");
  std::string base = dir.DosPath();
  EXPECT_EQ(dir.path() + "PafData/INDIV2.DAT", ResolveDosPath(base + "pafdata\\indiv2.dat"));
  // An exact entry wins over others that differ only in case.
  EXPECT_EQ(dir.path() + "PafData/name2.dat", ResolveDosPath(base + "PAFDATA\\name2.dat"));
  // A name that nothing matches is kept as given, for creating it.
  EXPECT_EQ(dir.path() + "PafData/name2.tmp", ResolveDosPath(base + "pafdata\\name2.tmp"));
}

TEST(ResolveDosPathTest, APathTypedInCodePage437FindsTheHostsUtf8Names) {
  ScopedTempDir dir;
  ::mkdir((dir.path() + "Möhre").c_str(), 0755);
  ::mkdir((dir.path() + "Möhre/Ärger").c_str(), 0755);
  dir.WriteFile("Möhre/Ärger/INDIV2.DAT", "x");
  // The prompts store ö as 0x94 and Ä as 0x8E, their code page 437 bytes.
  EXPECT_EQ(dir.path() + "Möhre/Ärger/INDIV2.DAT",
            ResolveDosPath(dir.path() + "M\x94hre/\x8Erger/INDIV2.DAT"));
  EXPECT_EQ(dir.path() + "Möhre/Ärger/INDIV2.DAT",
            ResolveDosPath(dir.DosPath() + "m\x94hre\\\x8ERGER\\indiv2.dat"));
  // A name of the host that is itself in those bytes is found as it stands.
  ::mkdir((dir.path() + "M\x94hre").c_str(), 0755);
  EXPECT_EQ(dir.path() + "M\x94hre/x", ResolveDosPath(dir.path() + "M\x94hre/x"));
}

TEST(RecordFileTest, ReadsAndWritesWholeRecords) {
  ScopedTempDir dir;
  dir.WriteFile("F.DAT", std::string("abcdefghij"));  // 3 records of 3 and a piece
  auto file = HostFileSystem().Open(dir.DosPath() + "f.dat", 3, OpenMode::kReadWrite);
  EXPECT_EQ(10u, file->SizeInBytes());
  EXPECT_EQ(3u, file->SizeInRecords());
  uint8_t record[3];
  file->Read(1, record);
  EXPECT_EQ("def", std::string(record, record + 3));
  const uint8_t xyz[3] = {'x', 'y', 'z'};
  file->Write(4, xyz);
  file->Flush();
  file->Close();
  EXPECT_EQ(std::string("abcdefghij\0\0xyz", 15), dir.ReadFile("F.DAT"));
}

TEST(RecordFileTest, APartialOrMissingRecordIsARunTimeError) {
  ScopedTempDir dir;
  dir.WriteFile("f.dat", "abcdefghij");
  auto file = HostFileSystem().Open(dir.DosPath() + "f.dat", 3, OpenMode::kRead);
  uint8_t record[3];
  for (uint64_t n : {3u, 7u}) {
    try {
      file->Read(n, record);
      FAIL() << "record " << n << " read";
    } catch (const Failure& failure) {
      EXPECT_EQ(kDiskReadError, failure.error().number);
      EXPECT_EQ(static_cast<int64_t>(n), failure.error().record);
      EXPECT_EQ(0, std::string(failure.what()).find("Runtime error 100: reading record"));
    }
  }
}

// A run of random reads and writes, of records and of runs of them, some
// beyond the end, must see, and leave, exactly the bytes of a model of the
// file written record by record.
TEST(RecordFileTest, ReadsAndWritesMatchAModelOfTheFile) {
  // Records of the name file, the individual file and a large size; written
  // anywhere, or mostly at the end, as a new file is.
  for (bool at_end : {false, true}) {
    for (std::size_t size : {21u, 92u, 4000u}) {
      ScopedTempDir dir;
      std::string model(size * 700, '\0');
      for (std::size_t i = 0; i < model.size(); ++i) model[i] = static_cast<char>(i * 7);
      dir.WriteFile("n.dat", model);
      auto file = HostFileSystem().Open(dir.DosPath() + "n.dat", size, OpenMode::kReadWrite);
      uint32_t state = 1;
      auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 8) % 100000; };
      for (int step = 0; step < 20000; ++step) {
        uint64_t n = next() % 900;  // some beyond the end, leaving gaps of zeros
        if (at_end && next() % 4 != 0) n = model.size() / size - next() % 3;
        if (at_end && next() % 500 == 0) file->Flush();
        const uint64_t run = 1 + next() % 40;
        if (next() % 8 == 0 && (n + run) * size <= model.size()) {
          // A run of records read or written in one call.
          std::string records(run * size, '\0');
          if (next() % 2 == 0) {
            file->ReadRecords(n, run, reinterpret_cast<uint8_t*>(records.data()));
            ASSERT_TRUE(model.substr(n * size, run * size) == records) << size << " step " << step;
          } else {
            for (std::size_t i = 0; i < records.size(); ++i)
              records[i] = static_cast<char>(step + i);
            file->WriteRecords(n, run, reinterpret_cast<const uint8_t*>(records.data()));
            model.replace(n * size, run * size, records);
          }
        } else if (next() % 3 == 0 && (n + 1) * size <= model.size()) {
          std::string record(size, '\0');
          file->Read(n, reinterpret_cast<uint8_t*>(record.data()));
          ASSERT_TRUE(model.substr(n * size, size) == record)
              << size << " step " << step << " " << at_end;
        } else {
          std::string record(size, static_cast<char>(step));
          record[0] = static_cast<char>(n);
          file->Write(n, reinterpret_cast<const uint8_t*>(record.data()));
          if (model.size() < (n + 1) * size) model.resize((n + 1) * size, '\0');
          model.replace(n * size, size, record);
        }
        ASSERT_EQ(model.size(), file->SizeInBytes());
      }
      file->Flush();
      EXPECT_TRUE(model == dir.ReadFile("n.dat")) << size;
      file->Close();
      EXPECT_TRUE(model == dir.ReadFile("n.dat")) << size;
    }
  }
}

TEST(RecordFileTest, WritesReachTheFileWhenTheObjectGoes) {
  ScopedTempDir dir;
  {
    auto file = HostFileSystem().Create(dir.DosPath() + "skelda.dat", 3);
    const uint8_t abc[3] = {'a', 'b', 'c'};
    file->Write(0, abc);
    file->Write(1, abc);
  }
  EXPECT_EQ("abcabc", dir.ReadFile("skelda.dat"));
}

TEST(FileSystemTest, MissingFileRenameAndErase) {
  ScopedTempDir dir;
  try {
    HostFileSystem().Open(dir.DosPath() + "indiv2.dat", 92, OpenMode::kReadWrite);
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(kFileNotFound, failure.error().number);
  }
  dir.WriteFile("NAME2.DAT", "old");
  dir.WriteFile("name2.tmp", "new");
  // The file replaced keeps its spelling.
  EXPECT_TRUE(HostFileSystem().Rename(dir.DosPath() + "name2.tmp", dir.DosPath() + "name2.dat"));
  EXPECT_EQ("new", dir.ReadFile("NAME2.DAT"));
  EXPECT_FALSE(dir.Exists("name2.tmp"));
  EXPECT_FALSE(HostFileSystem().Erase(dir.DosPath() + "name2.tmp"));
}

// Open and Create act only on regular files: no link at the end of the name
// is followed, a FIFO or a device fails at once, and what is refused keeps
// its bytes, as does every other name of a file that Create replaces.
TEST(FileSystemTest, OnlyRegularFilesAreOpenedOrReplaced) {
  ScopedTempDir dir;
  FileSystem& files = HostFileSystem();
  dir.WriteFile("target", "kept");
  ::mkdir((dir.path() + "directory").c_str(), 0755);
  ASSERT_EQ(0, ::symlink((dir.path() + "target").c_str(), (dir.path() + "link").c_str()));
  ASSERT_EQ(0, ::mkfifo((dir.path() + "fifo").c_str(), 0644));
  ASSERT_EQ(0, ::symlink("/dev/null", (dir.path() + "device").c_str()));
  const struct {
    const char* name;
    EntryKind kind;
    const char* words;
  } cases[] = {
      {"directory", EntryKind::kDirectory, "it is a directory, not a file"},
      {"link", EntryKind::kLink, "it is a symbolic link, which is not followed"},
      {"fifo", EntryKind::kPipe, "it is a named pipe (FIFO), not a file"},
      {"device", EntryKind::kLink, "it is a symbolic link, which is not followed"},
  };
  for (const auto& c : cases) {
    const std::string name = dir.path() + c.name;
    EXPECT_EQ(c.kind, files.Inspect(name).kind) << c.name;
    for (int attempt = 0; attempt < 3; ++attempt) {
      try {
        if (attempt == 0) files.Open(name, 1, OpenMode::kRead);
        if (attempt == 1) files.Open(name, 1, OpenMode::kReadWrite);
        if (attempt == 2) files.Create(name, 1);
        ADD_FAILURE() << c.name << " " << attempt << ": no failure";
      } catch (const Failure& failure) {
        EXPECT_EQ(kAccessDenied, failure.error().number) << c.name;
        EXPECT_EQ(c.words, failure.error().detail) << c.name << " " << attempt;
      }
    }
    EXPECT_EQ(c.kind, files.Inspect(name).kind) << c.name;
  }
  EXPECT_EQ("kept", dir.ReadFile("target"));
  try {
    files.Open("/dev/null", 1, OpenMode::kRead);
    ADD_FAILURE() << "a device opened";
  } catch (const Failure& failure) {
    EXPECT_EQ("it is a device, not a file", failure.error().detail);
  }

  // A file of two names: Create gives one of them a new file.
  ASSERT_EQ(0, ::link((dir.path() + "target").c_str(), (dir.path() + "second").c_str()));
  EXPECT_TRUE(
      files.Inspect(dir.path() + "second").SameFileAs(files.Inspect(dir.path() + "target")));
  std::unique_ptr<RecordFile> created = files.Create(dir.path() + "second", 1);
  created->Write(0, reinterpret_cast<const uint8_t*>("n"));
  created->Close();
  EXPECT_EQ("n", dir.ReadFile("second"));
  EXPECT_EQ("kept", dir.ReadFile("target"));
  EXPECT_FALSE(
      files.Inspect(dir.path() + "second").SameFileAs(files.Inspect(dir.path() + "target")));
  EXPECT_EQ(EntryKind::kNone, files.Inspect(dir.path() + "missing").kind);
}

}  // namespace
}  // namespace platform
